// Other receivers' exports: the two real scans, and small files of every variant the
// readers know, through the same open the program uses (from a buffer and from a file).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "OpenBothWays.h"
#include "platform/Cp936.h"
#include "record/DataStore.h"
#include "record/imports/ImportReaders.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "support/TestSupport.h"

namespace {

std::string Text(const char (&field)[13]) {
    return Cp936ToUtf8(GetTextField(field));
}
std::string Text(const char (&field)[30]) {
    return Cp936ToUtf8(GetTextField(field));
}

TEST(Imports, TheRealScansOpenWithAllTheirPoints) {
    struct Case {
        const char* file;
        std::size_t points;
        double start, stop, step;
        std::vector<std::string> unused;
        const char* testtime;
        float f;
        float main, average;
    } cases[] = {
        {"realdata/250128_OBC758_1_OP1_HVneg.TXT",
         6634,
         0.15,
         29.9985,
         0.0045,
         {},
         "28.01.2025 15:59:14",
         0.168f,
         59.04f,
         52.52f},
        {"realdata/test_2.DAT",
         13268,
         0.15,
         30.0,
         0.00225,
         {"TRACE 4 QUASI PEAK"},
         "15.Oct 25",
         0.15225f,
         8.157150f,
         -3.234932f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Opened o = Open(ReadFileBytes(FixturePath(c.file)));
        ASSERT_TRUE(o.result.opened);
        EXPECT_EQ(o.result.fileKind, kFileReceiverText); // the report page, as a text file
        EXPECT_EQ(o.store.scanTrace.Size(), c.points);
        EXPECT_EQ(o.store.avTrace.Size(), c.points);
        EXPECT_NEAR(o.params.startFreq, c.start, 1e-6);
        EXPECT_NEAR(o.params.stopFreq, c.stop, 1e-5);
        EXPECT_NEAR(o.params.freqStep, c.step, 1e-7);
        EXPECT_EQ(+o.params.rangeStart[0], 0.0);
        EXPECT_EQ(o.store.import.levelUnit, "dBµV");
        EXPECT_EQ(o.store.import.unused, c.unused);
        EXPECT_EQ(o.store.import.skippedRows, 0u);
        EXPECT_EQ(o.store.testHeader.detector, kDetectorPeakAverage);
        EXPECT_EQ(Text(o.store.testHeader.testtime), c.testtime);
        EXPECT_TRUE(o.store.textHeaderLoaded);
        EXPECT_EQ(o.store.scanTrace.Find(c.f), c.main);
        EXPECT_EQ(o.store.avTrace.Find(c.f), c.average);
        EXPECT_EQ(o.params.detectorMode, kDetectorPeak); // the settings' own stays
    }
}

struct TableCase {
    const char* what;
    std::string file;
    std::size_t main, average;
    float f;     // a frequency in MHz the file has
    float level; // its main level, or its average level where there is no main one
    int detector;
    std::string unit;
    std::vector<std::string> unused;
    std::size_t skipped = 0;
};

// Opens the case's file and checks what every import case tells.
Opened ExpectImported(const TableCase& c) {
    Opened o = Open(c.file);
    EXPECT_TRUE(o.result.opened);
    EXPECT_EQ(o.store.scanTrace.Size(), c.main);
    EXPECT_EQ(o.store.avTrace.Size(), c.average);
    const SpectrumTrace& trace = c.main > 0 ? o.store.scanTrace : o.store.avTrace;
    EXPECT_EQ(trace.Find(c.f), c.level);
    EXPECT_EQ(o.store.testHeader.detector, c.detector);
    EXPECT_EQ(o.store.import.levelUnit, c.unit);
    EXPECT_EQ(o.store.import.unused, c.unused);
    EXPECT_EQ(o.store.import.skippedRows, c.skipped);
    return o;
}

TEST(Imports, DelimitedTables) {
    const TableCase cases[] = {
        {"comma, Hz in the name, CRLF",
         "Frequency (Hz),Peak,Average\r\n150000,45.5,30\r\n200000,46,31\r\n",
         2,
         2,
         0.2f,
         46.0f,
         kDetectorPeakAverage,
         "",
         {}},
        {"semicolon, quotes, decimal comma, kHz",
         "\"Freq [kHz]\";\"QP [dBuV]\";\"AV [dBuV]\"\n"
         "\"150,0\";\"45,25\";\"30,5\"\n\"152,5\";\"44\";\"29\"\n",
         2,
         2,
         0.1525f,
         44.0f,
         kDetectorQuasiPeak,
         "dBµV",
         {}},
        {"tab, a row of units, GHz, dBµV/m in UTF-8",
         "Freq\tMax Peak\tCAvg\n[GHz]\t[dBµV/m]\t[dBµV/m]\n\n"
         "1.0\t40\t30\n1.5\t41\t31\n",
         2,
         2,
         1500.0f,
         41.0f,
         kDetectorPeakAverage,
         "dBµV/m",
         {}},
        {"segments",
         "\"Seg1_Freq[Hz]\";\"Level[dBuV]\";\"Seg2_Freq[Hz]\";\"Level[dBuV]\"\n"
         "\"150000,0\";\"40,5\";\"30000000,0\";\"20,0\"\n\"160000,0\";\"41,5\";\"30100000,0\";\"21,"
         "0\"\n",
         2,
         0,
         0.16f,
         41.5f,
         kDetectorPeak,
         "dBµV",
         {"Seg2_Freq[Hz]", "Level[dBuV]"}},
        {"average only, lone CRs",
         "Frequency;AV\r0.15;30\r0.2;31\r",
         0,
         2,
         0.2f,
         31.0f,
         kDetectorAverage,
         "",
         {}},
        {"a peak and a quasi-peak column",
         "freq,QP,PK,Avg\n1,30,40,20\n2,31,41,21\n",
         2,
         2,
         2.0f,
         41.0f,
         kDetectorPeakAverage,
         "",
         {"QP"}},
        {"rows that cannot be read, empty cells",
         "Preamble line\nFrequency,Peak,Avg\n1,40,30\n"
         "2,x,31\n3,41,\nabc,1,2\n4,42,32\n",
         3,
         2,
         3.0f,
         41.0f,
         kDetectorPeakAverage,
         "",
         {},
         2},
        {"a second table after a blank line",
         "frequency (MHz),main level,average level\n0.15,45.2,\n"
         "0.2,44,30\n\nlist,index,frequency (MHz),level,limit,margin\nQP,0,0.200,44.000,,\n",
         2,
         1,
         0.2f,
         44.0f,
         kDetectorPeakAverage,
         "",
         {"2 lines after the table"}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = ExpectImported(c);
        EXPECT_EQ(o.store.import.format, "delimited table");
    }
}

TEST(Imports, SemicolonTraceExports) {
    const std::string head = "Type;ESRx;\r\nDate;1.Jan 26;\r\nTime;08:15:00;\r\nx-Unit;kHz;\r\n"
                             "y-Unit;dBuV/m;\r\n";
    const TableCase cases[] = {
        {"quasi-peak first, then peak: the peak trace is the main one",
         head + "TRACE 1:\r\nTrace Mode;CLR/WRITE;\r\nDetector;QUASI PEAK;\r\nValues;2;\r\n"
                "150;20;\r\n200;21;\r\nTRACE 2:\r\nTrace Mode;BLANK;\r\nTRACE 3:\r\nDetector;MAX "
                "PEAK;\r\n"
                "Values;2;\r\n150;30;\r\n200;31;\r\n",
         2,
         0,
         0.2f,
         31.0f,
         kDetectorPeak,
         "dBµV/m",
         {"TRACE 1 QUASI PEAK"}},
        {"counts that do not match",
         head + "TRACE 1:\r\nDetector;MAX PEAK;\r\nValues;4;\r\n150;30;\r\n200;31;\r\nTRACE 2:\r\n"
                "Detector;AVERAGE;\r\nValues;1;\r\n150;10;\r\n200;11;\r\n",
         2,
         1,
         0.15f,
         30.0f,
         kDetectorPeakAverage,
         "dBµV/m",
         {},
         3},
        {"another detector, and no peak or quasi-peak trace: it is the main trace",
         head + "TRACE 1:\r\nDetector;RMS;\r\nValues;1;\r\n150;30;\r\nTRACE "
                "2:\r\nDetector;AVERAGE;\r\n"
                "Values;1;\r\n150;10;\r\n",
         1,
         1,
         0.15f,
         30.0f,
         kDetectorPeakAverage,
         "dBµV/m",
         {}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = ExpectImported(c);
        EXPECT_EQ(Text(o.store.testHeader.testtime), "1.Jan 26 08:15:00");
    }

    // Scan blocks give the ranges, in their own units.
    Opened o = Open(head + "Scan 1:\r\nStart;9;kHz\r\nStop;150;kHz\r\nStep;0.2;kHz\r\nScan 2:\r\n"
                           "Start;0.15;MHz\r\nStop;30;MHz\r\nStep;4.5;kHz\r\nTRACE 1:\r\n"
                           "Detector;PK;\r\nValues;1;\r\n150;30;\r\n");
    ASSERT_TRUE(o.result.opened);
    EXPECT_DOUBLE_EQ(o.params.startFreq, 0.009);
    EXPECT_DOUBLE_EQ(o.params.stopFreq, 0.15);
    EXPECT_DOUBLE_EQ(o.params.freqStep, 0.0002);
    EXPECT_DOUBLE_EQ(o.params.rangeStart[0], 0.15);
    EXPECT_DOUBLE_EQ(o.params.rangeStop[0], 30.0);
    EXPECT_DOUBLE_EQ(o.params.rangeStep[0], 0.0045);
}

// The rows as receivers write them are read in one go with their line end; every other
// row, however much it looks like one, is read the general way, as a line of its own.
// (The rows of the file's first 64 KiB are all read the general way.)
TEST(Imports, RowsThatOnlyBeginLikeTheCommonOnesAreReadTheGeneralWay) {
    constexpr int kPlain = 20000;
    struct Case {
        const char* what;
        std::string head;
        std::string (*plain)(int);
        std::string odd;
        std::vector<std::pair<float, float>> main, average; // after the plain rows
        std::size_t skipped;
    };
    const Case cases[] = {
        {"trace export",
         "Type;ESRx;\r\nx-Unit;kHz;\r\ny-Unit;dBuV;\r\nTRACE 1:\r\nDetector;MAX PEAK;\r\n"
         "Values;" +
             std::to_string(kPlain + 7) + ";\r\n",
         [](int i) { return std::to_string(100 + i) + ";" + std::to_string(i % 50) + ";\r\n"; },
         // The last row is longer than a line is read: its first MiB is no row.
         "30150;30;\r\n30200;31;x\r\n30250;32;33;34;\r\n30300;33;\n30350;34;\r\r\n30400;35;36;\r\n"
         "30450." +
             std::string(1 << 20, '0') + ";37;\r\n",
         {{30.15f, 30.0f}, {30.3f, 33.0f}, {30.35f, 34.0f}, {30.4f, 35.0f}},
         {},
         3}, // "30200;31;x", the row of three levels and the long one
        {"table",
         "Frequency [kHz]\tPeak\tAvg\r\n",
         [](int i) {
             return " " + std::to_string(100 + i) + "  \t  " + std::to_string(i % 50) + "\t" +
                    std::to_string(i % 40) + "\r\n";
         },
         // A third level, blanks around the cells and none, a missing and an empty level,
         // LF alone, no number, a quote, a CR within the cells ignored and one before
         // them; last a line that a CR alone ends, and the blank line after it ends the
         // table.
         "30150\t30\t20\t99\r\n  30200 \t 31 \t 21 \r\n30250\t32\r\n30300\t\t23\n30350\tx\t24\r\n"
         "\"30400\"\t35\t25\r\n30450\t36\t26\tcr\rhere\r\n30500\t37\r38\r\n"
         "30550\t39\t29\r\r\n30600\t40\t30\r\n",
         {{30.15f, 30.0f},
          {30.2f, 31.0f},
          {30.25f, 32.0f},
          {30.4f, 35.0f},
          {30.45f, 36.0f},
          {30.5f, 37.0f},
          {30.55f, 39.0f}},
         {{30.15f, 20.0f},
          {30.2f, 21.0f},
          {30.3f, 23.0f},
          {30.4f, 25.0f},
          {30.45f, 26.0f},
          {30.55f, 29.0f}},
         2}, // "30350\tx" and "here" ("38" a frequency without levels)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string rows;
        for (int i = 0; i < kPlain; ++i)
            rows += c.plain(i);
        const Opened o = Open(c.head + rows + c.odd);
        ASSERT_TRUE(o.result.opened);
        const std::pair<const SpectrumTrace*, const std::vector<std::pair<float, float>>*>
            traces[] = {{&o.store.scanTrace, &c.main}, {&o.store.avTrace, &c.average}};
        for (const auto& [trace, want] : traces) {
            if (want->empty())
                continue;
            ASSERT_EQ(trace->Size(), kPlain + want->size());
            for (std::size_t i = 0; i < want->size(); ++i) {
                EXPECT_FLOAT_EQ((*trace)[kPlain + i].freq, (*want)[i].first) << i;
                EXPECT_FLOAT_EQ((*trace)[kPlain + i].level, (*want)[i].second) << i;
            }
        }
        EXPECT_EQ(o.store.import.skippedRows, c.skipped);
    }
}

// A frequency in Hz or kHz is the nearest float to the nearest double of its number
// divided by a million or a thousand (in MHz, the nearest float to its nearest double),
// in tables and trace exports alike: for numbers of any digits, and for those whose
// quotient lies a hair from the halfway point between two floats.
TEST(Imports, FrequenciesInAnyUnitAreTheNearestFloatOfTheQuotient) {
    std::mt19937 rng(5);
    const auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (const auto& [unit, scale] :
         {std::pair<const char*, double>{"Hz", 1e6}, {"kHz", 1e3}, {"MHz", 1.0}}) {
        std::vector<std::string> numbers;
        while (numbers.size() < 40000) {
            std::string n;
            if (numbers.size() % 2 == 0) {
                for (int d = 1 + below(15); d > 0; --d)
                    n += static_cast<char>('0' + below(10));
                if (below(4) != 0)
                    n.insert(static_cast<std::size_t>(below(static_cast<int>(n.size()))) + 1, ".");
            } else {
                // Halfway between two floats of MHz from 2^-3 to 2^12, in the file's unit
                // with as many digits as fit into fifteen, and one unit of the last either
                // side of it.
                const float f = std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(rng),
                                           below(16) - 3);
                const double mid = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
                const double value = mid * scale;
                const int decimals =
                    std::max(0, 14 - static_cast<int>(std::floor(std::log10(value))));
                const double last = std::pow(10.0, -decimals) * (below(3) - 1);
                char text[64];
                std::snprintf(text, sizeof text, "%.*f", decimals, value + last);
                n = text;
            }
            const double mhz = std::strtod(n.c_str(), nullptr) / scale;
            if (mhz > 0 && mhz <= 1e6)
                numbers.push_back(n);
        }
        std::map<float, float> want; // as the trace keeps them: the last level of each
        std::string table = std::string("Frequency [") + unit + "]\tPeak\r\n";
        std::string trace = std::string("Type;ESRx;\r\nx-Unit;") + unit +
                            ";\r\nTRACE 1:\r\nDetector;MAX PEAK;\r\nValues;" +
                            std::to_string(numbers.size()) + ";\r\n";
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const double value = std::strtod(numbers[i].c_str(), nullptr);
            const float mhz =
                scale == 1.0 ? static_cast<float>(value) : static_cast<float>(value / scale);
            want[mhz] = static_cast<float>(i);
            table += numbers[i] + "\t" + std::to_string(i) + "\r\n";
            trace += numbers[i] + ";" + std::to_string(i) + ";\r\n";
        }
        for (const std::string* file : {&table, &trace}) {
            SCOPED_TRACE(std::string(unit) + (file == &table ? " table" : " trace export"));
            const Opened o = Open(*file);
            ASSERT_TRUE(o.result.opened);
            const auto points = o.store.scanTrace.Points();
            ASSERT_EQ(points.size(), want.size());
            std::size_t k = 0;
            for (const auto& [freq, level] : want) {
                if (points[k].freq != freq || points[k].level != level) {
                    ADD_FAILURE() << "point " << k << ": " << points[k].freq << " MHz, "
                                  << points[k].level << " dB; want " << freq << " MHz, " << level
                                  << " dB";
                    break;
                }
                ++k;
            }
        }
    }
}

TEST(Imports, HeaderTextsInEitherEncodingAndCutToTheirField) {
    for (const std::string& name : {std::string("J\xFCrgen"), std::string("J\xC3\xBCrgen")}) {
        Opened o =
            Open("EUT\n----\nModel : Ladeger\xE4t OBC 7.5 kW with a long name\nOperator : " + name +
                 "\n\nFrequency [MHz]\tPeak\n0.15\t40\n0.2\t41\n");
        ASSERT_TRUE(o.result.opened);
        EXPECT_EQ(Text(o.store.testHeader.operatorName), "Jürgen");
        EXPECT_EQ(Text(o.store.testHeader.eut), "Ladeger?t OB"); // 12 bytes; GBK has no ä
    }
}

TEST(Imports, WhatLooksLikeATableButHasNoRowsHoldsNoMeasurement) {
    for (const char* file : {"Frequency,Peak\n", "Frequency,Peak\nfirst,second\n",
                             "Freq;Level\n\n\n", "Notes, and nothing else\n"}) {
        SCOPED_TRACE(file);
        Opened o = Open(file);
        EXPECT_FALSE(o.result.opened);
        EXPECT_TRUE(o.result.noMeasurement);
    }
}

} // namespace

namespace {

// Reading on threads gives exactly what reading one line after the other gives: rows
// that cannot be read, a blank line that ends a table, counts that do not match, value
// rows beyond a count, all wherever the blocks of the threads begin and end.
TEST(Imports, ReadingOnThreadsGivesWhatReadingInTurnGives) {
    std::string table = "A report\r\n\r\nFreq [kHz];Peak;AV\r\n[kHz];[dBuV];[dBuV]\r\n\r\n";
    std::string trace =
        "Type;x;\r\nx-Unit;kHz;\r\nTRACE 1:\r\nDetector;MAX PEAK;\r\nValues;60000;\r\n";
    for (int i = 0; i < 150000; ++i) {
        const std::string f = std::to_string(150 + i) + "," + std::to_string(i % 7);
        table += f + ";" + std::to_string(40 + i % 13) + ",5;" + (i % 5 ? "30" : "") + "\r\n";
        if (i % 9973 == 0)
            table += "not a row\r\n";
        if (i == 120000)
            table += "\r\n"; // the table ends here
        trace += std::to_string(150 + i) + ";" + std::to_string(i % 50) + ";\r\n";
        if (i % 7919 == 0)
            trace += "broken;row;x\r\n";
        if (i == 70000)
            trace += "TRACE 2:\r\nDetector;AVERAGE;\r\nValues;70000;\r\n";
    }
    for (const std::string* bytes : {&table, &trace}) {
        const ImportPlan plan = RecognizeImport(std::string_view(*bytes).substr(0, 65536), false);
        ASSERT_NE(plan.format, ImportFormat::None);
        Opened inTurn, onThreads;
        ReadImportOnThreads(plan, *bytes, 1, inTurn.params, inTurn.store);
        ReadImportOnThreads(plan, *bytes, 7, onThreads.params, onThreads.store);
        EXPECT_GT(inTurn.store.scanTrace.Size(), 50000u);
        EXPECT_GT(inTurn.store.import.skippedRows, 0u);
        ASSERT_EQ(inTurn.store.scanTrace.Size(), onThreads.store.scanTrace.Size());
        ASSERT_EQ(inTurn.store.avTrace.Size(), onThreads.store.avTrace.Size());
        for (const auto trace : {&DataStore::scanTrace, &DataStore::avTrace}) {
            const auto a = (inTurn.store.*trace).Points();
            const auto b = (onThreads.store.*trace).Points();
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                return x.freq == y.freq && x.level == y.level;
            }));
        }
        EXPECT_EQ(inTurn.store.import.skippedRows, onThreads.store.import.skippedRows);
        EXPECT_EQ(inTurn.store.import.unused, onThreads.store.import.unused);
        EXPECT_EQ(std::memcmp(&inTurn.params, &onThreads.params, sizeof inTurn.params), 0);
    }
}

} // namespace
