// Other receivers' exports in the forms instruments write them: units wherever the file
// states them (and what is assumed where it does not), detector names in every spelling,
// tables without names, UTF-16, grouped digits, lines ending in CR alone, and files that
// are refused with their reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "OpenBothWays.h"
#include "record/DataStore.h"
#include "record/imports/ImportReaders.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "support/TestSupport.h"

namespace {

// Common start of the trace exports below. It states neither a unit nor a detector, so each case
// adds its own after it.
const std::string kTraceHead = "Type;ESRx;\r\nDate;1.Jan 26;\r\nTime;08:15:00;\r\n";

// Each case looks up one known point at its frequency in MHz. A unit read wrongly moves the
// points, as 200 in kHz must land at 0.2, so the lookup checks the conversion as well as the
// unit's name.
TEST(ImportForms, TheFrequencyUnitWhereverTheFileStatesIt) {
    std::string late = "Frequency,Peak\n"; // MHz by its first 64 KiB, Hz by its end
    // The frequencies run from 9000 to 108995 and first pass 100 000 at i = 18201, about 163 000
    // bytes into the file. A choice made from the first 64 KiB alone would therefore be MHz, and
    // the points already read must end up as Hz: 9000 becomes 0.009 MHz.
    for (int i = 0; i < 20000; ++i)
        late += std::to_string(9000 + 5 * i) + ",40\n";
    const struct Case {
        const char* what;
        std::string file;
        float f;     // a frequency of the file in MHz
        float level; // its main level as shown (dBm in dBµV, 107 dB more)
        // The unit the import reports, with "(assumed)" after it where the file states none and
        // the size of the frequencies decides.
        const char* unit;
        // The unit as the file states it, even where the levels shown are converted: dBm stays
        // "dBm" here although 107 dB was added. The spelling is made uniform, so a cell "dBuV"
        // gives "dBµV". It is empty where no level unit is stated.
        const char* levelUnit;
        // Rows expected to be left out. In the last case these are nan, inf, 2e7 MHz, the level
        // 1e7 and -inf, five of seven rows; the default of 0 makes the other cases check that no
        // row is lost.
        std::size_t skipped = 0;
    } cases[] = {
        {"a unit cell in the rows", ReadFileBytes(FixturePath("imports/analyser-trace.csv")), 2.5f,
         -70.1f + 107.0f, "Hz", "dBm"},
        {"a row of units without brackets", "Frequency;Peak\nkHz;dBuV\n150;40\n200;41\n", 0.2f,
         41.0f, "kHz", "dBµV"},
        {"x-Unit in the preamble of a table",
         "x-Unit,kHz\ny-Unit,dBm\nFrequency,Peak\n150,40\n200,41\n", 0.15f, 147.0f, "kHz", "dBm"},
        {"x-Unit and y-Unit in the trace's block",
         kTraceHead +
             "TRACE 1:\r\nDetector;MAX PEAK;\r\nx-Unit;kHz;\r\ny-Unit;dBm;\r\nValues;2;\r\n"
             "150;30;\r\n200;31;\r\n",
         0.15f, 137.0f, "kHz", "dBm"},
        {"the trace's own x-Unit before the file's",
         kTraceHead +
             "x-Unit;Hz;\r\nTRACE 1:\r\nDetector;PK;\r\nx-Unit;GHz;\r\nValues;1;\r\n1.5;30;\r\n",
         1500.0f, 30.0f, "GHz", ""},
        {"none stated, frequencies above 100 000", "Frequency,Peak\n150000,40\n30000000,41\n",
         30.0f, 41.0f, "Hz (assumed)", ""},
        {"none stated, frequencies up to 100 000", "Frequency,Peak\n0.15,40\n30,41\n", 30.0f, 41.0f,
         "MHz (assumed)", ""},
        {"none stated in a trace export",
         kTraceHead + "TRACE 1:\r\nDetector;PK;\r\nValues;2;\r\n"
                      "0.15;30;\r\n30;31;\r\n",
         30.0f, 31.0f, "MHz (assumed)", ""},
        {"none stated, the first rows small and later ones above 100 000", late, 0.009f, 40.0f,
         "Hz (assumed)", ""},
        {"values beyond any scale or no numbers are skipped",
         "Frequency [MHz],Peak\n1,40\n2,nan\n3,inf\n2e7,40\n4,1e7\n5,-inf\n6,41\n", 6.0f, 41.0f,
         "MHz", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = Open(c.file);
        ASSERT_TRUE(o.result.opened) << o.result.error;
        // Compared for exact equality, without a tolerance, so the expected dBm levels are written
        // as float sums such as -70.1f + 107.0f.
        EXPECT_EQ(o.store.scanTrace.Find(c.f), c.level);
        EXPECT_EQ(o.store.import.frequencyUnit, c.unit);
        EXPECT_EQ(o.store.import.levelUnit, c.levelUnit);
        EXPECT_EQ(o.store.import.skippedRows, c.skipped);
        // No point may keep a number that was really in Hz: the late file read as MHz would hold
        // 108995, and the row at 2e7 MHz must not be kept either.
        for (const SpectrumTrace::Point& p : o.store.scanTrace.Points())
            EXPECT_LE(p.freq, 1e5f);
    }
}

// The edges of the unit a file does not state and of the values kept: 100 000 is the
// largest frequency taken for MHz (a larger one makes the file Hz), frequencies above
// 10^12 say nothing of the unit, and a value of at most 10^6 in either sign is kept.
// Each edge from both sides, in the first rows and in rows far after them.
TEST(ImportForms, TheEdgesOfTheAssumedUnitAndOfTheValuesKept) {
    // Puts the row that decides the unit far behind the others. The 10000 rows before it take 78
    // 945 bytes with the heading, more than 64 KiB, and their frequencies of 10 to 10009 say MHz,
    // so only the last row can change the unit.
    const auto lateRow = [](const std::string& row) {
        std::string file = "Frequency,Peak\n";
        for (int i = 0; i < 10000; ++i)
            file += std::to_string(10 + i) + ",40\n";
        return file + row + "\n";
    };
    // Announces two values but holds one; each case that uses it appends the second row. The 0.15
    // alone would be taken for MHz.
    const std::string trace = kTraceHead + "TRACE 1:\r\nDetector;PK;\r\nValues;2;\r\n0.15;30;\r\n";
    // The order of the cases matters, as two of them are opened again by index after the loop. Two
    // edges meet in the 1e12 case: it is the largest frequency that counts for the unit, and as Hz
    // it becomes 1e6 MHz, just the largest value kept. At 2e12 the row is skipped and 0.15 alone
    // decides for MHz.
    const struct Case {
        const char* what;
        std::string file;
        float f; // a frequency of the file in MHz, with the level 41 (31 in the trace)
        const char* unit;
        std::size_t skipped = 0;
    } cases[] = {
        {"100 000 at most: MHz", "Frequency,Peak\n0.15,40\n100000,41\n", 100000.0f,
         "MHz (assumed)"},
        {"above 100 000: Hz", "Frequency,Peak\n150000,40\n100000.5,41\n", 0.1000005f,
         "Hz (assumed)"},
        {"10^12 still a frequency in Hz", "Frequency,Peak\n0.15,40\n1e12,41\n", 1e6f,
         "Hz (assumed)"},
        {"above 10^12 no frequency of any unit", "Frequency,Peak\n0.15,41\n2e12,40\n", 0.15f,
         "MHz (assumed)", 1},
        {"a later 100 000: still MHz", lateRow("100000,41"), 100000.0f, "MHz (assumed)"},
        {"a later frequency above 100 000: Hz", lateRow("100000.5,41"), 0.1000005f, "Hz (assumed)"},
        {"a trace's 100 000: MHz", trace + "100000;31;\r\n", 100000.0f, "MHz (assumed)"},
        {"a trace's frequency above 100 000: Hz", trace + "100000.5;31;\r\n", 0.1000005f,
         "Hz (assumed)"},
        {"10^6 MHz is kept, more is not",
         "Frequency [MHz],Peak\n1000000,41\n1000000.5,42\n-1000000,43\n-1000000.5,44\n", 1e6f,
         "MHz", 2},
        {"levels of 10^6 either way are kept, more are not",
         "Frequency [MHz],Peak\n1,1000000\n2,-1000000\n3,1000001\n4,-1000001\n5,41\n", 5.0f, "MHz",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = Open(c.file);
        ASSERT_TRUE(o.result.opened) << o.result.error;
        // The trace cases start with kTraceHead and the tables with "Frequency", so the first
        // bytes tell which level the point looked up must have.
        const bool fromTrace = c.file.rfind("Type;", 0) == 0;
        EXPECT_EQ(o.store.scanTrace.Find(c.f), fromTrace ? 31.0f : 41.0f);
        EXPECT_EQ(o.store.import.frequencyUnit, c.unit);
        EXPECT_EQ(o.store.import.skippedRows, c.skipped);
    }
    // The kept extremes of the last two cases.
    const Opened levels = Open(cases[9].file);
    // Indices 9 and 8 are the last two cases, so a case added behind them, or before them, needs
    // these indices changed. The loop looks up one point of each file; here the levels lying
    // exactly on the limits are checked too.
    EXPECT_EQ(levels.store.scanTrace.Find(1.0f), 1e6f);
    EXPECT_EQ(levels.store.scanTrace.Find(2.0f), -1e6f);
    const Opened frequencies = Open(cases[8].file);
    // The limit holds for the size of the number, so a frequency of -1000000 is kept as it stands
    // while -1000000.5 is skipped.
    EXPECT_EQ(frequencies.store.scanTrace.Find(-1e6f), 43.0f);
}

TEST(ImportForms, DetectorNamesInEverySpelling) {
    // What a name must lead to. Main and QuasiPeak both fill the main trace and differ in the
    // detector noted in the header; Average fills only the average trace; Other is shown as the
    // main trace when nothing better is there, and is left out beside a peak.
    enum Kind { Main, QuasiPeak, Average, Other };
    const struct Case {
        const char* name;
        Kind kind;
    } cases[] = {
        {"QP", QuasiPeak},
        {"QPeak", QuasiPeak},
        {"Quasi", QuasiPeak},
        {"QuasiPeak", QuasiPeak},
        {"Quasi-Peak", QuasiPeak},
        {"QUASIPEAK", QuasiPeak},
        {"QUASI PEAK", QuasiPeak},
        {"quasi_peak", QuasiPeak},
        {"AV", Average},
        {"Avg", Average},
        {"Average", Average},
        {"CAV", Average},
        {"CAvg", Average},
        {"CAverage", Average},
        {"C-AV", Average},
        {"CISPR AV", Average},
        {"RMS-AV", Average},
        {"rms_av [dBuV]", Average},
        {"PK", Main},
        {"Peak", Main},
        {"MaxPeak", Main},
        {"MAX PEAK", Main},
        {"AUTOPEAK", Main},
        {"POSITIVE", Main},
        {"POS PEAK", Main},
        {"max-peak", Main},
        {"RMS", Other},
        {"SAMPLE", Other},
        {"NEGATIVE", Other},
        {"MIN PEAK", Other},
        {"MinPeak", Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As a column of a table, and as the detector of a trace.
        const std::string table = std::string("Frequency [MHz];") + c.name + "\n1;40\n2;41\n";
        // The heading is in small letters here, so each name is also tried under a heading that is
        // not "TRACE". The unit is stated, which keeps the assumed unit out of this test.
        const std::string trace = kTraceHead + "x-Unit;MHz;\r\ntrace 1:\r\nDetector;" + c.name +
                                  ";\r\nValues;2;\r\n1;40;\r\n2;41;\r\n";
        for (const std::string& file : {table, trace}) {
            const Opened o = Open(file);
            ASSERT_TRUE(o.result.opened) << o.result.error;
            const bool average = c.kind == Average;
            // An average alone stays an average: the main trace is left empty and does not get a
            // copy of it.
            EXPECT_EQ(o.store.scanTrace.Size(), average ? 0u : 2u);
            EXPECT_EQ(o.store.avTrace.Size(), average ? 2u : 0u);
            // A detector of kind Other, such as RMS, is noted as peak when it is the only trace,
            // the same as a real peak.
            EXPECT_EQ(o.store.testHeader.detector, average               ? kDetectorAverage
                                                   : c.kind == QuasiPeak ? kDetectorQuasiPeak
                                                                         : kDetectorPeak);
            // Holds for kind Other too: with no peak beside it, the trace is used and so is not
            // listed as left out.
            EXPECT_TRUE(o.store.import.unused.empty());
        }
        // Beside a peak column, another detector is named as not shown.
        if (c.kind == Other) {
            // The other detector comes first, so taking simply the first column of levels would
            // give 40 at 1 MHz instead of the peak's 50. The name must be listed exactly as the
            // file spells it.
            const Opened o =
                Open(std::string("Frequency [MHz];") + c.name + ";Peak\n1;40;50\n2;41;51\n");
            EXPECT_EQ(o.store.scanTrace.Find(1.0f), 50.0f);
            EXPECT_EQ(o.store.import.unused, std::vector<std::string>{c.name});
        }
    }

    // The same scan with QuasiPeak and CAverage columns keeps its average trace, as with
    // QP and Average: judged alike.
    for (const char* names : {"QP;Average", "QuasiPeak;CAverage", "Quasi-Peak;C-AV"}) {
        SCOPED_TRACE(names);
        const Opened o =
            Open(std::string("Frequency [MHz];") + names + "\n0.2;60;53.6\n0.3;58;50\n");
        EXPECT_EQ(o.store.testHeader.detector, kDetectorQuasiPeak);
        EXPECT_EQ(o.store.avTrace.Find(0.2f), 53.6f);
        EXPECT_EQ(o.store.avTrace.Size(), 2u);
    }
}

TEST(ImportForms, ADetectorInTheHeaderAndHeadingsInAnyCase) {
    // A receiver's export: the detector in the file header, one "Trace 1:" block.
    Opened o = Open(ReadFileBytes(FixturePath("imports/receiver-header-detector.dat")));
    ASSERT_TRUE(o.result.opened) << o.result.error;
    EXPECT_EQ(o.store.scanTrace.Size(), 4u);
    EXPECT_EQ(o.store.scanTrace.Find(0.154f), 43.236252f);
    EXPECT_EQ(o.store.testHeader.detector, kDetectorQuasiPeak);
    EXPECT_EQ(o.store.import.frequencyUnit, "kHz");
    EXPECT_EQ(o.store.import.levelUnit, "dBµV");
    // The step is in MHz like the traces, so 0.004 is 4 kHz in this file.
    EXPECT_DOUBLE_EQ(o.params.freqStep, 0.004);

    // The header's detector is for the traces without one; headings "Trace 2:;;" and
    // "TRACE 3;;"; rows of an auto peak detector with their second level; a final list.
    o = Open(kTraceHead + "Detector;AVERAGE;\r\nx-Unit;Hz;\r\nTrace 1:;;\r\nDetector;AUTOPEAK;\r\n"
                          "Values;2;\r\n150000;30;25\r\n200000;31;26\r\nTrace 2:;;\r\nValues;1;\r\n"
                          "150000;20;\r\nTRACE 3;;\r\nDetector;RMS;\r\nValues;1;\r\n150000;10;\r\n"
                          "TRACE 1 FINAL:\r\nValues;1;\r\n1;150000;33;5;N;GND\r\n");
    ASSERT_TRUE(o.result.opened) << o.result.error;
    // A row of the auto peak trace is 200000;31;26: the first level goes to the main trace.
    EXPECT_EQ(o.store.scanTrace.Find(0.2f), 31.0f);
    // Trace 2 has no detector line and takes AVERAGE from the file header. Its 20 must be found
    // here, not 25, which is the second level of the auto peak row at the same frequency.
    EXPECT_EQ(o.store.avTrace.Find(0.15f), 20.0f);
    // A trace left out is named by its heading and its own detector. The final list has no
    // detector line, and the header's AVERAGE is not added to its name.
    EXPECT_EQ(o.store.import.unused, (std::vector<std::string>{"TRACE 3 RMS", "TRACE 1 FINAL"}));
    // The row of the final list has another layout, with a running number first. It belongs to a
    // list that is not read as a trace, so it must not count as a row that failed.
    EXPECT_EQ(o.store.import.skippedRows, 0u);
}

// A level unit the file states is kept, and shown; power in dBm is shown, judged and
// saved in dBµV, 107 dB more in a 50 ohm system.
TEST(ImportForms, LevelsInTheFilesUnit) {
    const struct Case {
        const char* unit;
        float level;       // the main level at 1 MHz as shown
        const char* shown; // the unit the graph and the report write
    } cases[] = {
        {"dBm", -60.0f + 107.0f, "dBuV"},
        {"dBµV/m", -60.0f, "dBuV/m"},
        {"dBuA", -60.0f, "dBuA"},
        {"dBµV", -60.0f, "dBuV"},
        {"", -60.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // An empty unit leaves out the brackets altogether, so that case is a file stating no
        // level unit, not one with empty brackets.
        const std::string unit = *c.unit ? std::string(" [") + c.unit + "]" : std::string();
        const Opened o =
            Open("Frequency [MHz],Peak" + unit + ",Average" + unit + "\n1,-60,-70\n2,-61,-71\n");
        ASSERT_TRUE(o.result.opened) << o.result.error;
        EXPECT_EQ(o.store.scanTrace.Find(1.0f), c.level);
        // The average is written 10 below the peak, and the distance must survive the conversion:
        // -60 and -70 dBm become 47 and 37. Shifting only one of the traces would fail here.
        EXPECT_EQ(o.store.avTrace.Find(1.0f), c.level - 10.0f);
        // This is the unit of the levels as shown, spelled with a plain u, whereas
        // import.levelUnit keeps what the file stated. For dBm the two differ.
        EXPECT_EQ(o.store.levelUnit, c.shown);
    }
}

TEST(ImportForms, TablesWithoutARowOfNames) {
    const struct Case {
        const char* what;
        std::string file;
        std::size_t points;
        float f, level;
        const char* unit;
    } cases[] = {
        {"a Trace Data line, unit cells",
         "Trace Data\r\n2500000,Hz,-70.1,dBm\r\n5000000,Hz,-71,dBm\r\n7500000,Hz,-72,dBm\r\n", 3,
         5.0f, -71.0f + 107.0f, "Hz"},
        {"pairs alone", "0.15,40\n0.2,41\n0.25,42\n0.3,43\n", 4, 0.25f, 42.0f, "MHz (assumed)"},
        {"semicolons and decimal commas", "150000;40,5\n200000;41,5\n250000;42,5\n", 3, 0.2f, 41.5f,
         "Hz (assumed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = Open(c.file);
        ASSERT_TRUE(o.result.opened) << o.result.error;
        EXPECT_EQ(o.store.scanTrace.Size(), c.points);
        EXPECT_EQ(o.store.scanTrace.Find(c.f), c.level);
        EXPECT_EQ(o.store.import.frequencyUnit, c.unit);
        EXPECT_EQ(o.store.import.format, "delimited table");
    }
    // What only looks like pairs is not taken for them.
    std::string records = "1,2\n3,4\n5,6\n";
    // Three rows of pairs would be enough to be read as a table, as the semicolon case above
    // shows. The zero byte in place of the first comma is what must make this one fail.
    records[1] = '\0';
    // Each file misses one condition for pairs: two rows where three are needed, names that
    // include no frequency, three numbers in a row, or a zero byte in the data.
    for (const std::string& file :
         {std::string("0.15,40\n0.2,41\n"), std::string("Time,Ampl\n0.1,2\n0.2,3\n0.3,4\n"),
          std::string("1,2,3\n4,5,6\n7,8,9\n10,11,12\n"), records}) {
        SCOPED_TRACE(file);
        const Opened o = Open(file);
        EXPECT_FALSE(o.result.opened);
        // An empty reason tells a file that was not recognized as an export at all from an export
        // that was recognized and then refused, which comes with its reason.
        EXPECT_TRUE(o.result.reason.empty()) << o.result.reason;
    }
    // A receiver text file stays one.
    const Opened text = Open("remark:x\nfreq:1 lev:40\nfreq:2 lev:41\nfreq:3 lev:42\n");
    // An empty format means the file did not go through the import, although its lines hold a
    // frequency and a level each.
    EXPECT_TRUE(text.store.import.format.empty());
    EXPECT_EQ(text.store.scanTrace.Size(), 3u);
}

// Writes the byte order mark, then each byte as a two-byte character with a zero half: "A" is 00
// 41 in big endian and 41 00 in little endian. This holds for ASCII only; a UTF-8 "µ" would turn
// into two wrong characters.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // The zero is appended as a single char. As a string literal it would end at once and add
        // nothing, and the characters would lose their second half.
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

TEST(ImportForms, Utf16AndDigitsInGroups) {
    const std::string table = "Frequency [MHz]\tPeak\tAvg\r\n0.15\t40\t30\r\n0.2\t41\t31\r\n";
    const std::string trace = kTraceHead +
                              "x-Unit;kHz;\r\nTRACE 1:\r\nDetector;PK;\r\nValues;2;\r\n"
                              "150;30;\r\n200;31;\r\n";
    for (const std::string& file : {table, trace})
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(file.substr(0, 20) + (bigEndian ? " BE" : " LE"));
            const Opened o = Open(Utf16(file, bigEndian));
            ASSERT_TRUE(o.result.opened) << o.result.error;
            EXPECT_EQ(o.store.scanTrace.Find(0.2f), file == table ? 41.0f : 31.0f);
            EXPECT_EQ(o.store.scanTrace.Size(), 2u);
        }

    // The mark for the groups and the one for decimals have to be told from the number itself and
    // from the column separator: 2,000,000.5 and 2.000.000,5 are the same number, while a lone
    // comma as in 2,5 between tabs is the decimal mark.
    const struct Case {
        std::string file;
        // At 2 MHz half a hertz is about two steps of a float, so 2.0000005f is still a different
        // number from 2.0f and shows that the digits after the mark were read.
        float f; // the second row's frequency in MHz
    } cases[] = {
        {"Frequency [Hz]\tPeak\n1,500,000.0\t40\n2,000,000.5\t41\n", 2.0000005f},
        {"Frequency [Hz];Peak\n1.500.000,0;40\n2.000.000,5;41\n", 2.0000005f},
        {"Frequency [Hz];Peak\n1.500.000;40\n2.000.000;41\n", 2.0f},
        {"Frequency [kHz],Peak\n\"1,500\",40\n\"2,000.5\",41\n", 2.0005f},
        {"Frequency [MHz]\tPeak\n1,5\t40\n2,5\t41\n", 2.5f}, // one comma: the decimal mark
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Opened o = Open(c.file);
        ASSERT_TRUE(o.result.opened) << o.result.error;
        EXPECT_EQ(o.store.scanTrace.Find(c.f), 41.0f);
        EXPECT_EQ(o.store.import.skippedRows, 0u);
    }
    // Groups that are not threes are no number.
    const Opened o = Open("Frequency [Hz]\tPeak\n1,500,000.0\t40\n1,50,000.0\t41\n2,000,000\t42\n");
    // 1,50,000.0 has a group of two digits. The row is skipped and counted rather than read as
    // 150000, and the rows around it are kept.
    EXPECT_EQ(o.store.scanTrace.Size(), 2u);
    EXPECT_EQ(o.store.import.skippedRows, 1u);
}

TEST(ImportForms, LinesEndingInCrAloneAtAnySize) {
    // Beyond the first 64 KiB looked at, and beyond the longest line of a line walk.
    for (int rows : {10000, 120000}) {
        std::string table = "Frequency [MHz]\tPeak\tAvg\r";
        std::string trace = kTraceHead + "x-Unit;Hz;\r\nTRACE 1:\r\nDetector;MAX PEAK;\r\nValues;" +
                            std::to_string(rows) + ";\r\n";
        for (int i = 0; i < rows; ++i) {
            // The frequencies are all different, so the number of points must equal the number of
            // rows. They reach 120000 MHz in the larger file, which is kept because the unit is
            // stated and the value is below 10^6.
            table += std::to_string(1 + i) + "\t" + std::to_string(i % 50) + "\t1\r";
            trace += std::to_string(150000 + i) + ";" + std::to_string(i % 50) + ";\r";
        }
        // Only the head still has CR LF, as the rows were written with CR alone. Each pass removes
        // one LF, so the loop ends when none follows a CR, and no LF remains in the file.
        for (std::size_t at; (at = trace.find("\r\n")) != std::string::npos;)
            trace.erase(at + 1, 1);
        for (const std::string* file : {&table, &trace}) {
            SCOPED_TRACE(std::to_string(rows) + (file == &table ? " table" : " trace"));
            // Guards the fixture: a file that fits in the first 64 KiB would not test what happens
            // beyond them.
            ASSERT_GT(file->size(), 64u * 1024);
            const Opened o = Open(*file);
            ASSERT_TRUE(o.result.opened) << o.result.error;
            EXPECT_EQ(o.store.scanTrace.Size(), static_cast<std::size_t>(rows));
            EXPECT_EQ(o.store.import.skippedRows, 0u);
        }
        // The same table at two bytes a character, so line ends have to be found as CR characters
        // and not as single bytes.
        const Opened wide = Open(Utf16(table, false));
        EXPECT_EQ(wide.store.scanTrace.Size(), static_cast<std::size_t>(rows));
    }
}

TEST(ImportForms, AnExportWithoutAPointIsRefusedWithItsReason) {
    const struct Case {
        const char* what;
        std::string file;
        // The full text expected. Where a trace is the cause, it starts with the trace's heading
        // and detector, and it quotes the word that was not understood.
        const char* reason;
    } cases[] = {
        {"no column of frequencies", "Peak;Average\n40;30\n41;31\n", "no column of frequencies"},
        {"an unknown detector and no other trace",
         kTraceHead + "x-Unit;Hz;\r\nTRACE 1:\r\nDetector;FANCY;\r\nValues;1;\r\n150000;30;\r\n",
         "TRACE 1 FANCY: detector \"FANCY\" unknown"},
        {"a sweep over time",
         kTraceHead + "x-Unit;s;\r\nTRACE 1:\r\nDetector;RMS;\r\nValues;1;\r\n0.1;30;\r\n",
         "TRACE 1 RMS: x values in \"s\", not a frequency"},
        {"every row unreadable", "Frequency [MHz],Peak\n1,nan\n2,1e9\n",
         "none of its 2 rows could be read"},
        {"blank traces",
         kTraceHead + "TRACE 1:\r\nTrace Mode;BLANK;\r\nTRACE 2:\r\nDetector;PK;\r\n"
                      "Values;0;\r\n",
         "its traces hold no values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o;
        // Stands for a measurement already open: one point and a step that occur in none of the
        // files, so that any change by the refused file shows in the checks below.
        o.store.scanTrace.Set(1.0f, 2.0f);
        o.params.freqStep = 0.005;
        // Called directly because Open takes only the bytes, and this test needs a store and
        // parameters that are already filled.
        o.result = OpenMeasurementBuffer(c.file, o.params, o.store);
        EXPECT_FALSE(o.result.opened);
        EXPECT_TRUE(o.result.noMeasurement);
        EXPECT_EQ(o.result.reason, c.reason);
        EXPECT_EQ(o.result.error, c.reason);
        // Nothing of the measurement shown changed.
        EXPECT_EQ(o.store.scanTrace.Size(), 1u);
        // The plus turns freqStep into a plain number for the comparison.
        EXPECT_EQ(+o.params.freqStep, 0.005);
        EXPECT_TRUE(o.store.import.format.empty());
    }
}

// The two real scans, value for value against their own lines read here on their own.
TEST(ImportForms, TheRealScansReadValueForValue) {
    {
        const std::string bytes = ReadFileBytes(FixturePath("realdata/test_2.DAT"));
        Opened o = Open(bytes);
        ASSERT_TRUE(o.result.opened);
        std::istringstream in(bytes);
        std::string line;
        int trace = 0;
        std::size_t checked = 0;
        while (std::getline(in, line)) {
            // Only a line that begins with "TRACE " starts a new block. The number follows those
            // six characters, and atoi stops at the first character that is no digit. Before the
            // first heading the number is 0, so no row there is compared.
            if (line.rfind("TRACE ", 0) == 0)
                trace = std::atoi(line.c_str() + 6);
            double hz = 0;
            float level = 0;
            char end = 0;
            // A row of values is two numbers with a semicolon behind each. A line such as
            // "Values;2;" fails at the first number and is passed over.
            if (std::sscanf(line.c_str(), "%lf;%f%c", &hz, &level, &end) == 3 && end == ';' &&
                (trace == 1 || trace == 2)) {
                const SpectrumTrace& t = trace == 1 ? o.store.scanTrace : o.store.avTrace;
                // The division is done in double and rounded to float once, at the end. ASSERT
                // stops at the first row that differs instead of reporting thousands.
                ASSERT_EQ(t.Find(static_cast<float>(hz / 1e6)), level) << line;
                ++checked;
            }
        }
        // Without this count the test would also pass if the pattern matched no line at all. Both
        // traces have 13268 rows, 26536 together.
        EXPECT_EQ(checked, 2u * 13268);
    }
    {
        const std::string bytes =
            ReadFileBytes(FixturePath("realdata/250128_OBC758_1_OP1_HVneg.TXT"));
        Opened o = Open(bytes);
        ASSERT_TRUE(o.result.opened);
        EXPECT_EQ(o.store.import.frequencyUnit, "MHz");
        std::istringstream in(bytes);
        std::string line;
        std::size_t checked = 0;
        while (std::getline(in, line)) {
            float f = 0, peak = 0, average = 0;
            char rest = 0;
            // Exactly 3 means three numbers and nothing but white space behind them: the space
            // before %c also skips the CR that getline leaves on a CR LF line. A line with
            // anything more gives 4 and is not compared.
            if (std::sscanf(line.c_str(), " %f %f %f %c", &f, &peak, &average, &rest) == 3) {
                // The file is in MHz already, so its frequencies are looked up without conversion.
                ASSERT_EQ(o.store.scanTrace.Find(f), peak) << line;
                ASSERT_EQ(o.store.avTrace.Find(f), average) << line;
                ++checked;
            }
        }
        EXPECT_EQ(checked, 6634u);
    }
}

} // namespace
