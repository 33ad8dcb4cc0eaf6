#include <cerrno>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/Cp936.h"
#include "platform/Messages.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverText.h"
#include "record/TextField.h"
#include "support/FinalTests.h"
#include "support/TestSupport.h"

namespace {

const char* const kExampleFile = "operator:Li\r\n"
                                 "testorgan:Lab\r\n"
                                 "eut:Monitor\r\n"
                                 "testplace:Room1\r\n"
                                 "testtime:2006/5/17/14:5\r\n"
                                 "detector:2\r\n"
                                 "ttime:30\r\n"
                                 "remark:none\r\n"
                                 "startfreq:0.150 endfreq:30.000 freqstep:0.005\r\n"
                                 "scandata:\r\n"
                                 "freq:0.15 lev:45.2\r\n"
                                 "freq:0.155 lev:44.8\r\n"
                                 "avfreq:0.15 avlev:30.1\r\n"
                                 "avfreq:0.155 avlev:29.7\r\n"
                                 "tabletestdata:\r\n"
                                 "tablefreq:0.150 tablelev:45.200\r\n"
                                 "tablefreqav:0.150 tablelevav:30.100\r\n"
                                 "limitfilename:ClassB\r\n"
                                 "limitfreq:0.150 limitlev:66.000\r\n"
                                 "limitfreq:30.000 limitlev:60.000\r\n"
                                 "tdrfilename:LISN\r\n"
                                 "tdrfreq:0.150 tdrlev:0.500\r\n";

std::tm ExampleTime() {
    std::tm t{};
    t.tm_year = 2006 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 17;
    t.tm_hour = 14;
    t.tm_min = 5;
    return t;
}

struct Records {
    MeasurementParams params{};
    DataStore store;
    Records() { applyDefaults(params, store.testHeader); }
    // Opening a receiver text file: both resets, then the reader.
    void Read(std::string_view text) {
        resetForTextFile(params, store);
        readReceiverTextBuffer(text, params, store);
    }
};

Records ExampleRecords() {
    Records r;
    MeasurementParams& p = r.params;
    SetTextField(p.operatorName, "Li");
    SetTextField(p.testorgan, "Lab");
    SetTextField(p.eut, "Monitor");
    SetTextField(p.testplace, "Room1");
    SetTextField(p.remark, "none");
    // The settings' choice is not what a save writes: the names of the tables in force are.
    SetTextField(p.limitName, "Chosen");
    SetTextField(p.transducerName, "ChosenT");
    p.freqStep = 0.005;
    DataStore& s = r.store;
    SetTextField(s.namesInForce.limitName, "ClassB");
    SetTextField(s.namesInForce.transducerName, "LISN");
    s.scanTrace.Set(0.155f, 44.8f); // written in ascending order whatever the order here
    s.scanTrace.Set(0.15f, 45.2f);
    s.avTrace.Set(0.15f, 30.1f);
    s.avTrace.Set(0.155f, 29.7f);
    SetFinalTestAt(s.finalTests, 0, 0).freq = 0.15f;
    SetFinalTestAt(s.finalTests, 0, 0).level = 45.2f;
    SetFinalTestAt(s.finalTests, 0, 1).freq = 0.15f;
    SetFinalTestAt(s.finalTests, 0, 1).level = 30.1f;
    s.limits.limitFreq[0] = 0.15f;
    s.limits.limitLevel[0] = 66.0f;
    s.limits.limitFreq[1] = 30.0f;
    s.limits.limitLevel[1] = 60.0f;
    s.pkqpTransducer.freq[0] = 0.15f;
    s.pkqpTransducer.factor[0] = 0.5f;
    return r;
}

TEST(ReceiverTextWriter, WritesTheExampleFileExactly) {
    Records r = ExampleRecords();
    EXPECT_EQ(FormatReceiverText(r.params, r.store, ExampleTime()), kExampleFile);
}

TEST(ReceiverTextWriter, LeavesOutWhatIsNotThere) {
    Records r = ExampleRecords();
    MeasurementParams& p = r.params;
    p.freqStep = 0.0;       // range 1 without step: no line
    p.rangeStart[0] = 30.0; // range 2 incomplete: no line
    p.rangeStop[0] = 300.0;
    p.rangeStart[2] = 300.0; // range 4 complete: written, range 3 skipped
    p.rangeStop[2] = 1000.0;
    p.rangeStep[2] = 0.05;
    // A receiver's padding (0 MHz, 0 dB) is no row: no QP rows, no marker line either;
    // every other row is written, padding or not before it, whatever its frequency.
    FinalTestTable& ft = r.store.finalTests;
    ft.rows[0] = {{0, 0}, {0, 0}};
    ft.rows[1] = {{0.15f, 30.1f}, {-1, 5}, {2, 20}, {0, 0}, {9, 0}};
    r.store.limits.limitLevel[1] = 0.0f; // the limit list ends before this point
    r.store.limits.limitFreq[2] = 40.0f;
    r.store.limits.limitLevel[2] = 50.0f;
    std::string text = FormatReceiverText(p, r.store, ExampleTime());

    EXPECT_NE(
        text.find("remark:none\r\nstartfreq:300.000 endfreq:1000.000 freqstep:0.050\r\nscandata:"),
        std::string::npos);
    EXPECT_EQ(text.find("tabletestdata:"), std::string::npos);
    EXPECT_EQ(text.find("tablefreq:"), std::string::npos);
    EXPECT_NE(text.find("avlev:29.7\r\ntablefreqav:0.150 tablelevav:30.100\r\n"
                        "tablefreqav:-1.000 tablelevav:5.000\r\n"
                        "tablefreqav:2.000 tablelevav:20.000\r\n"
                        "tablefreqav:9.000 tablelevav:0.000\r\nlimitfilename:ClassB\r\n"
                        "limitfreq:0.150 limitlev:66.000\r\ntdrfilename:"),
              std::string::npos);
}

// The levels' unit goes with them where it is not the format's own dBuV, so that a
// file converted from an export in dBuV/m opens in dBuV/m; otherwise nothing is written.
TEST(ReceiverTextWriter, TheLevelUnitGoesWithTheLevels) {
    const struct Case {
        const char* unit;
        bool written;
    } cases[] = {{"dBuV/m", true}, {"dBuA", true}, {"dBuV", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Records r = ExampleRecords();
        r.store.levelUnit = c.unit;
        const std::string text = FormatReceiverText(r.params, r.store, ExampleTime());
        EXPECT_EQ(text.find("remark:none\r\nlevelunit:") != std::string::npos, c.written) << text;
        if (!c.written) {
            EXPECT_EQ(text, kExampleFile);
        }
        Records back;
        back.Read(text);
        EXPECT_EQ(back.store.levelUnit, c.written ? c.unit : "");
    }
}

TEST(ReceiverTextWriter, WritesTraceValuesInGeneralNotation) {
    Records r;
    for (float f : {0.15f, 30.0f, 123456.0f, 1234567.0f, 0.00001f})
        r.store.scanTrace.Set(f, -f);
    std::string text = FormatReceiverText(r.params, r.store, ExampleTime());
    // Six significant digits would make 1234567 another float: it takes the seventh.
    EXPECT_NE(text.find("freq:1e-05 lev:-1e-05\r\nfreq:0.15 lev:-0.15\r\nfreq:30 lev:-30\r\n"
                        "freq:123456 lev:-123456\r\nfreq:1234567 lev:-1234567\r\n"),
              std::string::npos);
}

// Each number is written as the format says ("%g" for the traces, "%.3f" for the rest)
// where the reader gives the same float back from that; otherwise with the fewest
// further digits that do.
TEST(ReceiverTextWriter, WritesEveryNumberSoThatItReadsBackTheSame) {
    struct Case {
        const char* what;
        float value;
        const char* general; // as a trace value
        const char* fixed;   // as a final-test, limit or transducer value
    } cases[] = {
        {"the format's digits are enough", 45.2f, "45.2", "45.200"},
        {"a whole number", 66.0f, "66", "66.000"},
        {"a final-test frequency between two of three decimals", 0.1725f, "0.1725", "0.1725"},
        {"2 kHz steps above 1000 MHz", 1000.002f, "1000.002", "1000.002"},
        {"eight significant digits", 1234.5678f, "1234.5677", "1234.5677"},
        {"a tiny negative value", -0.0001f, "-0.0001", "-0.0001"},
        {"a small value", 1e-10f, "1e-10", "0.0000000001"},
        {"no number", std::numeric_limits<float>::quiet_NaN(), "nan", "nan"},
        {"an infinity", -std::numeric_limits<float>::infinity(), "-inf", "-inf"},
    };
    for (const Case& c : cases) {
        Records r;
        r.store.scanTrace.Set(1.0f, c.value);
        SetFinalTestAt(r.store.finalTests, 0, 0).freq = 1.0f;
        SetFinalTestAt(r.store.finalTests, 0, 0).level = c.value;
        const std::string text = FormatReceiverText(r.params, r.store, ExampleTime());
        EXPECT_NE(text.find("freq:1 lev:" + std::string(c.general) + "\r\n"), std::string::npos)
            << c.what;
        EXPECT_NE(text.find("tablefreq:1.000 tablelev:" + std::string(c.fixed) + "\r\n"),
                  std::string::npos)
            << c.what;
    }

    // The scan ranges are doubles, read back as floats: their text must give the float
    // the store holds after reading, the one nearest to the double.
    struct Range {
        const char* what;
        double step;
        const char* written;
    } ranges[] = {
        {"a step of three decimals", 0.005, "0.005"},
        {"a 4.5 kHz step", 0.0045, "0.0045"},
        {"a float's value as a double", double(0.0045f), "0.0045"},
        {"a step nearer to a float than three decimals can tell", 0.1 + 1e-9, "0.100"},
        {"a step below any float", 1e-60, "0.000"},
    };
    for (const Range& c : ranges) {
        Records r;
        r.params.startFreq = 0.15;
        r.params.stopFreq = 30.0;
        r.params.freqStep = c.step;
        const std::string text = FormatReceiverText(r.params, r.store, ExampleTime());
        EXPECT_NE(
            text.find("startfreq:0.150 endfreq:30.000 freqstep:" + std::string(c.written) + "\r\n"),
            std::string::npos)
            << c.what << "\n"
            << text;
    }
}

// A save and an open give back every number the store held, and a second save writes
// the same file as the first.
TEST(ReceiverTextWriter, NothingIsLostOnASave) {
    Records r;
    for (int i = 0; i < 400; ++i) {
        r.store.scanTrace.Set(1000.0f + 0.002f * static_cast<float>(i), 40.0f + 0.01f * i);
        r.store.avTrace.Set(1000.0f + 0.002f * static_cast<float>(i), 30.0f);
    }
    r.params.startFreq = 1000.0;
    r.params.stopFreq = 1000.798;
    r.params.freqStep = 0.0045;
    r.params.rangeStart[0] = 30.0;
    r.params.rangeStop[0] = 1000.0;
    r.params.rangeStep[0] = 0.0625;
    SetFinalTestAt(r.store.finalTests, 0, 0).freq = 0.1725f;
    SetFinalTestAt(r.store.finalTests, 0, 0).level = 45.25f;
    SetFinalTestAt(r.store.finalTests, 0, 1).freq = 1000.002f;
    SetFinalTestAt(r.store.finalTests, 0, 1).level = 33.3333f;
    r.store.limits.limitFreq[0] = 0.15f;
    r.store.limits.limitLevel[0] = 66.0f;
    r.store.limits.limitFreq[1] = 0.1725f;
    r.store.limits.limitLevel[1] = 65.125f;
    r.store.pkqpTransducer.freq[0] = 0.15f;
    r.store.pkqpTransducer.factor[0] = 0.0625f;
    const std::string first = FormatReceiverText(r.params, r.store, ExampleTime());

    Records back;
    back.Read(first);
    ASSERT_EQ(back.store.scanTrace.Size(), 400u);
    ASSERT_EQ(back.store.avTrace.Size(), 400u);
    for (std::size_t i = 0; i < 400; ++i) {
        EXPECT_EQ(back.store.scanTrace[i].freq, r.store.scanTrace[i].freq);
        EXPECT_EQ(back.store.scanTrace[i].level, r.store.scanTrace[i].level);
    }
    EXPECT_EQ(+back.params.freqStep, double(0.0045f));
    EXPECT_EQ(+back.params.stopFreq, double(1000.798f));
    EXPECT_EQ(+back.params.rangeStep[0], 0.0625);
    EXPECT_TRUE(SameFinalTests(back.store.finalTests, r.store.finalTests));
    EXPECT_EQ(std::memcmp(&back.store.limits, &r.store.limits, sizeof r.store.limits), 0);
    EXPECT_EQ(std::memcmp(&back.store.pkqpTransducer, &r.store.pkqpTransducer,
                          sizeof r.store.pkqpTransducer),
              0);
    EXPECT_EQ(FormatReceiverText(back.params, back.store, ExampleTime()), first);
}

// A file whose numbers the format's digits already give back is written as before.
TEST(ReceiverTextWriter, TheSampleIsWrittenBackByteForByte) {
    const std::string sample = ReadFileBytes(SamplePath("sample.bsa"));
    Records r;
    r.Read(sample);
    EXPECT_EQ(r.store.scanTrace.Size(), 5970u);
    EXPECT_TRUE(FormatReceiverText(r.params, r.store, ExampleTime()) == sample);
}

TEST(ReceiverTextReader, ReadsTheExampleFile) {
    Records r;
    r.Read(kExampleFile);
    const TestHeader& h = r.store.testHeader;
    EXPECT_TRUE(r.store.textHeaderLoaded);
    EXPECT_EQ(GetTextField(h.operatorName), "Li");
    EXPECT_EQ(GetTextField(h.testorgan), "Lab");
    EXPECT_EQ(GetTextField(h.eut), "Monitor");
    EXPECT_EQ(GetTextField(h.testplace), "Room1");
    EXPECT_EQ(GetTextField(h.testtime), "2006/5/17/14:5");
    EXPECT_EQ(h.detector, 2);
    EXPECT_EQ(GetTextField(h.ttime), "30");
    EXPECT_EQ(GetTextField(h.remark), "none");
    EXPECT_EQ(+r.params.startFreq, double(0.15f));
    EXPECT_EQ(+r.params.stopFreq, 30.0);
    EXPECT_EQ(+r.params.freqStep, double(0.005f));
    ASSERT_EQ(r.store.scanTrace.Size(), 2u);
    EXPECT_EQ(r.store.scanTrace.Find(0.155f), 44.8f);
    EXPECT_EQ(r.store.avTrace.Find(0.15f), 30.1f);
    EXPECT_EQ(FinalTestAt(std::as_const(r.store.finalTests), 0, 0).freq, 0.15f);
    EXPECT_EQ(FinalTestAt(std::as_const(r.store.finalTests), 0, 1).level, 30.1f);
    EXPECT_EQ(FinalTestAt(std::as_const(r.store.finalTests), 1, 0).freq, 0.0f);
    // The file's tables are in force under their names; the settings keep the choice.
    EXPECT_EQ(GetTextField(r.store.namesInForce.limitName), "ClassB");
    EXPECT_EQ(GetTextField(r.params.limitName), "");
    EXPECT_EQ(r.store.limits.limitFreq[1], 30.0f);
    EXPECT_EQ(r.store.limits.limitLevel[1], 60.0f);
    EXPECT_EQ(GetTextField(r.store.namesInForce.transducerName), "LISN");
    EXPECT_EQ(GetTextField(r.params.transducerName), "");
    // The transducer points are kept, so that a save writes them again.
    EXPECT_EQ(r.store.pkqpTransducer.freq[0], 0.15f);
    EXPECT_EQ(r.store.pkqpTransducer.factor[0], 0.5f);
    EXPECT_EQ(r.store.pkqpTransducer.freq[1], 0.0f);
}

TEST(ReceiverTextReader, SavingAFileJustReadWritesItBackAsItWas) {
    Records r;
    SetTextField(r.params.operatorName, "Wang"); // the current settings play no part
    SetTextField(r.params.remark, "settings");
    r.params.detectorMode = kDetectorAverage;
    r.Read(kExampleFile);
    std::tm later = ExampleTime();
    later.tm_year = 2026 - 1900;
    // The header, the test time and the transducer points are the file's own.
    EXPECT_EQ(FormatReceiverText(r.params, r.store, later), kExampleFile);

    // Header lines the file did not have are written as the reader left them: empty
    // texts, the detector of the defaults.
    Records bare;
    bare.Read("testplace:Room 2\nfreq:1 lev:2\n");
    const std::string header = "operator:\r\ntestorgan:\r\neut:\r\ntestplace:Room 2\r\n"
                               "testtime:\r\ndetector:1\r\nttime:\r\nremark:\r\nscandata:\r\n";
    EXPECT_EQ(FormatReceiverText(bare.params, bare.store, later).substr(0, header.size()), header);
}

TEST(ReceiverTextReader, TextValuesAreTheRestOfTheLineCutToTheirField) {
    Records r;
    // A 30-byte code page 936 remark fits; a 110-byte one is cut to 99 bytes without
    // splitting a character; a 14-character operator to 12.
    std::string cn = *Utf8ToCp936("测");
    std::string longRemark;
    for (int i = 0; i < 55; ++i)
        longRemark += cn;
    r.Read("operator:Li Ming\nremark:" + longRemark +
           "\neut:ABCDEFGHIJKLMN\ntestplace:\n"
           "ttime:1234567890123\ntesttime:" +
           std::string(40, '9') + "\n");
    const TestHeader& h = r.store.testHeader;
    EXPECT_EQ(GetTextField(h.operatorName), "Li Ming");
    EXPECT_EQ(GetTextField(h.remark), longRemark.substr(0, 98));
    EXPECT_EQ(GetTextField(h.eut), "ABCDEFGHIJKL");
    EXPECT_EQ(GetTextField(h.testplace), "");
    EXPECT_EQ(GetTextField(h.ttime), "123456789");
    EXPECT_EQ(GetTextField(h.testtime), std::string(29, '9'));
    EXPECT_EQ(h.detector, 1); // untouched

    // Blanks after the key are not part of the text; blanks within and after it are.
    r.Read("remark: \t L1, 230V/50Hz\r\ntestorgan:EMC  Lab \r\nlimitfilename:CISPR 32\n"
           "tdrfilename: LISN 2\r\r\n");
    EXPECT_EQ(GetTextField(r.store.testHeader.remark), "L1, 230V/50Hz");
    EXPECT_EQ(GetTextField(r.store.testHeader.testorgan), "EMC  Lab ");
    EXPECT_EQ(GetTextField(r.store.namesInForce.limitName), "CISPR 32");
    EXPECT_EQ(GetTextField(r.store.namesInForce.transducerName), "LISN 2");
}

TEST(ReceiverTextReader, ALongRemarkLineDoesNotEndTheReading) {
    Records r = ExampleRecords();
    SetTextField(r.params.remark, std::string(150, 'r'));
    std::string text = FormatReceiverText(r.params, r.store, ExampleTime());
    Records back;
    back.Read(text);
    EXPECT_EQ(GetTextField(back.store.testHeader.remark), std::string(99, 'r'));
    EXPECT_EQ(back.store.scanTrace.Size(), 2u);
    EXPECT_EQ(back.store.avTrace.Size(), 2u);
    EXPECT_EQ(FinalTestAt(std::as_const(back.store.finalTests), 0, 1).freq, 0.15f);
    EXPECT_EQ(back.store.limits.limitFreq[1], 30.0f);
}

TEST(ReceiverTextReader, NumbersFollowTheirRules) {
    Records r;
    r.Read("freq:1 lev:10\n"
           "freq:1 lev:11\n" // a repeated frequency takes the later level
           "freq:2 lev:\n"   // incomplete lines set no point
           "freq:abc lev:3\n"
           "avfreq:3 avlev:30\n"
           "avfreq:4\n"
           " freq:5 lev:5\n" // a key must stand at the very start
           "Freq:6 lev:6\n"
           "tablefreq:7 tablelev:70\n"
           "tablefreq:x tablelev:1\n" // a row of no number, kept in its place
           "tablefreq:8 tablelev:80\n"
           "tablefreq:9 tablelev:abc\n"
           "limitfreq:0.15 limitlev:\n" // the point counts, with 0 for what is missing
           "limitfreq:30 limitlev:60\n"
           "limitfreq:\n"
           "detector:\n"
           "startfreq:0.15 endfreq:30 freqstep:0.005\n"
           "startfreq:30 endfreq:x freqstep:0.05\n"); // keeps the earlier line's values
    const DataStore& s = r.store;
    ASSERT_EQ(s.scanTrace.Size(), 1u);
    EXPECT_EQ(s.scanTrace.Find(1.0f), 11.0f);
    ASSERT_EQ(s.avTrace.Size(), 1u);
    ASSERT_EQ(s.finalTests.rows[0].size(), 4u);
    EXPECT_EQ(s.finalTests.rows[0][0], (FinalTestPoint{7, 70}));
    EXPECT_TRUE(std::isnan(s.finalTests.rows[0][1].freq) &&
                std::isnan(s.finalTests.rows[0][1].level));
    EXPECT_EQ(s.finalTests.rows[0][2], (FinalTestPoint{8, 80}));
    EXPECT_EQ(s.finalTests.rows[0][3].freq, 9.0f);
    EXPECT_TRUE(std::isnan(s.finalTests.rows[0][3].level));
    EXPECT_EQ(s.limits.limitFreq[0], 0.15f);
    EXPECT_EQ(s.limits.limitLevel[0], 0.0f);
    EXPECT_EQ(s.limits.limitFreq[1], 30.0f);
    EXPECT_EQ(s.limits.limitFreq[2], 0.0f);
    EXPECT_EQ(s.limits.limitLevel[2], 0.0f);
    EXPECT_EQ(s.testHeader.detector, 1);
    EXPECT_EQ(+r.params.rangeStart[0], 30.0);
    EXPECT_EQ(+r.params.rangeStop[0], 30.0);
    EXPECT_EQ(+r.params.rangeStep[0], double(0.005f));
}

// A trace line whose frequency or level is no finite number within ±10^6 is no
// measurement: it is skipped and counted with the lines whose numbers do not parse.
// Final-test rows are kept as they are read.
TEST(ReceiverTextReader, TraceLinesThatAreNoMeasurementAreSkippedAndCounted) {
    struct Case {
        const char* line;
        bool point;
    } cases[] = {
        {"freq:1 lev:nan", false},       {"freq:nan lev:1", false},
        {"freq:inf lev:1", false},       {"avfreq:1 avlev:-inf", false},
        {"freq:1e7 lev:1", false},       {"avfreq:-1000001 avlev:1", false},
        {"freq:1 lev:1000000.1", false}, {"freq:1 lev:", false},
        {"freq:abc lev:1", false},       {"freq:1000000 lev:-1e6", true},
        {"avfreq:0 avlev:0", true},
    };
    std::string text;
    std::size_t points = 0, skipped = 0;
    for (const Case& c : cases) {
        Records r;
        r.Read(std::string(c.line) + "\n");
        EXPECT_EQ(r.store.scanTrace.Size() + r.store.avTrace.Size(), c.point ? 1u : 0u) << c.line;
        EXPECT_EQ(r.store.import.skippedRows, c.point ? 0u : 1u) << c.line;
        text += std::string(c.line) + "\n";
        (c.point ? points : skipped) += 1;
    }
    Records all;
    all.Read(text + "tablefreq:1 tablelev:nan\ntablefreqav:nan tablelevav:1\n");
    EXPECT_EQ(all.store.scanTrace.Size() + all.store.avTrace.Size(), points);
    EXPECT_EQ(all.store.import.skippedRows, skipped);
    EXPECT_TRUE(std::isnan(FinalTestAt(std::as_const(all.store.finalTests), 0, 0).level));
    EXPECT_TRUE(std::isnan(FinalTestAt(std::as_const(all.store.finalTests), 0, 1).freq));
}

// Lines end at CR LF, at LF, or at a CR alone (old Mac files); a file whose first line
// ends at a CR alone may hold the others too. Where lines end at LF, a CR within a line
// is a blank, as the C library reads it.
TEST(ReceiverTextReader, LinesEndAtCrLfLfOrCrAlone) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text = kExampleFile;
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
            text.replace(at, 2, end), at += std::strlen(end);
        Records r;
        r.Read(text);
        EXPECT_EQ(GetTextField(r.store.testHeader.operatorName), "Li")
            << "line end " << int(end[0]);
        EXPECT_EQ(GetTextField(r.store.testHeader.remark), "none");
        EXPECT_EQ(+r.params.stopFreq, 30.0);
        EXPECT_EQ(r.store.scanTrace.Size(), 2u);
        EXPECT_EQ(r.store.avTrace.Find(0.155f), 29.7f);
        EXPECT_EQ(r.store.limits.limitFreq[1], 30.0f);
        EXPECT_EQ(r.store.pkqpTransducer.factor[0], 0.5f);
    }
    Records mixed;
    mixed.Read("operator:Li\rremark:a b\r\nfreq:1 lev:2\rfreq:3 lev:4\nfreq:5 lev:\r6\r\r\n"
               "avfreq:1 avlev:1\r");
    EXPECT_EQ(GetTextField(mixed.store.testHeader.operatorName), "Li");
    EXPECT_EQ(GetTextField(mixed.store.testHeader.remark), "a b");
    EXPECT_EQ(mixed.store.scanTrace.Size(), 2u); // "freq:5 lev:" ends where its CR is
    EXPECT_EQ(mixed.store.import.skippedRows, 1u);
    EXPECT_EQ(mixed.store.avTrace.Size(), 1u);
    Records lf;
    lf.Read("freq:1 lev:2\nfreq:3\r lev:4\rfreq:5 lev:6\n");
    EXPECT_EQ(lf.store.scanTrace.Size(), 2u);
    EXPECT_EQ(lf.store.scanTrace.Find(3.0f), 4.0f);
}

TEST(ReceiverTextReader, LinesBeyondTheTablesAreIgnoredAndTheRestIsRead) {
    Records r;
    std::string text;
    for (int i = 1; i <= 7; ++i)
        text += "startfreq:" + std::to_string(i) + " endfreq:" + std::to_string(i + 1) +
                " freqstep:0.1\n";
    for (int i = 1; i <= 120; ++i) {
        text += "tablefreq:" + std::to_string(i) + " tablelev:1\n";
        text += "tablefreqav:" + std::to_string(i) + " tablelevav:2\n";
        text += "limitfreq:" + std::to_string(i) + " limitlev:3\n";
    }
    text += "eut:Last\nfreq:9 lev:9\n";
    r.Read(text);
    EXPECT_EQ(+r.params.startFreq, 1.0);
    EXPECT_EQ(+r.params.rangeStart[3], 5.0);
    EXPECT_EQ(FinalTestAt(std::as_const(r.store.finalTests), 99, 0).freq, 100.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(r.store.finalTests), 99, 1).freq, 100.0f);
    EXPECT_EQ(r.store.limits.limitFreq[99], 100.0f);
    EXPECT_EQ(r.store.limits.limitFreq[kTablePoints], 0.0f); // the terminating element stays 0
    EXPECT_EQ(GetTextField(r.store.testHeader.eut), "Last");
    EXPECT_EQ(r.store.scanTrace.Size(), 1u);
}

TEST(ReceiverTextReader, AFileWithoutAHeaderLineKeepsNothingOfTheFileBefore) {
    Records r;
    r.Read("remark:first\nttime:30\ndetector:3\ntdrfreq:1 tdrlev:2\n");
    resetOnOpen(r.params, r.store); // as every open does
    r.Read("avfreq:1 avlev:1\n");
    EXPECT_EQ(GetTextField(r.store.testHeader.remark), "");
    EXPECT_EQ(GetTextField(r.store.testHeader.ttime), "");
    EXPECT_EQ(r.store.testHeader.detector, 1);
    EXPECT_EQ(r.store.pkqpTransducer.freq[0], 0.0f);
    EXPECT_TRUE(r.store.scanTrace.Empty());
    EXPECT_EQ(r.store.avTrace.Size(), 1u);
}

TEST(ReceiverTextFiles, WriteAndReadThroughTheFileSystem) {
    TempDir dir;
    Records r = ExampleRecords();
    MessageRecorder messages;
    ASSERT_FALSE(writeReceiverText(dir.File("m.bsa"), r.params, r.store).has_value());
    Records back;
    resetForTextFile(back.params, back.store);
    ASSERT_TRUE(readReceiverText(dir.File("m.bsa"), back.params, back.store));
    EXPECT_EQ(back.store.scanTrace.Size(), 2u);
    EXPECT_TRUE(messages.texts.empty());

    Records untouched;
    EXPECT_FALSE(readReceiverText(dir.File("missing.bsa"), untouched.params, untouched.store));
    EXPECT_FALSE(untouched.store.textHeaderLoaded);
}

// The writer returns what failed and why; telling it is the window's part.
TEST(ReceiverTextFiles, AFailedSaveSaysWhyAndKeepsTheOldFile) {
    TempDir dir;
    Records r = ExampleRecords();
    MessageRecorder messages;
    const std::optional<WriteFailure> noFolder =
        writeReceiverText(dir.File("no-folder/m.bsa"), r.params, r.store);
    ASSERT_TRUE(noFolder.has_value());
    EXPECT_EQ(noFolder->path, dir.File("no-folder/m.bsa"));
    EXPECT_EQ(SaveFailedText(noFolder->path, noFolder->errorNumber),
              "保存文件失败\n" + dir.File("no-folder/m.bsa") + "：文件夹不存在");

    WriteFileBytes(dir.File("m.bsa"), "good old file");
    for (int i = 0; i < 20000; ++i)
        r.store.scanTrace.Set(1.0f + i * 0.001f, 40.0f);
    std::optional<WriteFailure> fullDisk;
    {
        FileSizeLimit limit(4096);
        fullDisk = writeReceiverText(dir.File("m.bsa"), r.params, r.store);
    }
    ASSERT_TRUE(fullDisk.has_value());
    EXPECT_EQ(fullDisk->errorNumber, EFBIG);
    EXPECT_EQ(ReadFileBytes(dir.File("m.bsa")), "good old file");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"m.bsa"});
}

TEST(ReceiverTextFiles, AFileTheUserMayNotWriteIsNotReplaced) {
    TempDir dir;
    dir.OpenToEveryone();
    Records r = ExampleRecords();
    const std::string target = dir.File("m.bsa");
    WriteFileBytes(target, "read-only measurement");
    ::chmod(target.c_str(), 0444);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        MessageRecorder messages;
        const std::optional<WriteFailure> failure = writeReceiverText(target, r.params, r.store);
        return failure && messages.texts.empty() &&
               SaveFailedText(failure->path, failure->errorNumber) ==
                   "保存文件失败\n" + target + "：没有写入权限";
    }));
    EXPECT_EQ(ReadFileBytes(target), "read-only measurement");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"m.bsa"});
}

} // namespace
