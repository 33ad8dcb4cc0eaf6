#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "support/FinalTests.h"
#include "support/TestSupport.h"

namespace {

std::string Record18(double f, double level) {
    std::string r(18, '\0');
    std::memcpy(&r[2], &f, 8);
    std::memcpy(&r[10], &level, 8);
    return r;
}

struct Opened {
    MeasurementParams params{};
    DataStore store;
    Opened() { applyDefaults(params, store.testHeader); }
};

std::string Record26(double f, double level, double average) {
    std::string r(26, '\0');
    std::memcpy(&r[2], &f, 8);
    std::memcpy(&r[10], &level, 8);
    std::memcpy(&r[18], &average, 8);
    return r;
}

// Three records of a receiver as it writes them (counts 1, 2, 3 in their leading bytes),
// whose frequencies near 30 MHz happen to hold the bytes "\nfreq," and "\n1,2\n": a
// header row and a row of numbers, to whoever looks for a table.
std::string RecordsThatLookLikeATable() {
    const auto record = [](std::uint16_t count, const char(&freq)[9], double level) {
        std::string r(18, '\0');
        std::memcpy(&r[0], &count, 2);
        std::memcpy(&r[2], freq, 8);
        std::memcpy(&r[10], &level, 8);
        return r;
    };
    std::string third = Record18(30.5, 44.0);
    third[0] = 3;
    return record(1, "\nfreq,\x3e\x40", 45.0) + record(2, "\n1,2\n\0\x3e\x40", 44.5) + third;
}

// Text whose length is a multiple of a record's, without a key on its first line.
std::string TextOfLength(std::string text, std::size_t multiple) {
    while (text.size() % multiple != 0)
        text.insert(text.size() - 1, " ");
    return text;
}

const char* const kTextFile = "operator:Li Ming\ntesttime:2026/1/2/3:4\ndetector:3\nttime:50\n"
                              "eut:TV\nremark:first\nstartfreq:0.15 endfreq:30 freqstep:0.005\n"
                              "startfreq:30 endfreq:300 freqstep:0.05\n"
                              "freq:1 lev:40\nfreq:2 lev:41\ntablefreq:1 tablelev:39\n"
                              "tablefreqav:1 tablelevav:29\nlimitfilename:ClassB\n"
                              "limitfreq:0.15 limitlev:66\nlimitfreq:30 limitlev:60\n";

// Everything of a store that an open may change or keep.
void ExpectSameStore(const Opened& a, const Opened& b) {
    EXPECT_EQ(std::memcmp(&a.params, &b.params, sizeof a.params), 0);
    EXPECT_TRUE(SameFinalTests(a.store.finalTests, b.store.finalTests));
    EXPECT_EQ(std::memcmp(&a.store.testHeader, &b.store.testHeader, sizeof a.store.testHeader), 0);
    EXPECT_EQ(std::memcmp(&a.store.limits, &b.store.limits, sizeof a.store.limits), 0);
    EXPECT_EQ(std::memcmp(&a.store.pkqpTransducer, &b.store.pkqpTransducer,
                          sizeof a.store.pkqpTransducer),
              0);
    EXPECT_EQ(
        std::memcmp(&a.store.namesInForce, &b.store.namesInForce, sizeof a.store.namesInForce), 0);
    EXPECT_EQ(a.store.textHeaderLoaded, b.store.textHeaderLoaded);
    EXPECT_EQ(a.store.scanTrace.Size(), b.store.scanTrace.Size());
    EXPECT_EQ(a.store.avTrace.Size(), b.store.avTrace.Size());
}

TEST(OpenMeasurementFile, ARecordFileAfterATextFileShowsThatFileAlone) {
    TempDir dir;
    WriteFileBytes(dir.File("a.bsa"), kTextFile);
    WriteFileBytes(dir.File("b.dat"), Record18(10.0, 50.0) + Record18(20.0, 51.0));
    Opened o;
    // The engineer chose another standard than the one the text file carries.
    SetTextField(o.params.limitName, "Chosen");
    o.store.chosen.limits.limitFreq[0] = 1.0f;
    o.store.chosen.limits.limitLevel[0] = 40.0f;
    o.store.chosen.limits.limitFreq[1] = 100.0f;
    o.store.chosen.limits.limitLevel[1] = 40.0f;

    OpenResult r = OpenMeasurementFile(dir.File("a.bsa"), o.params, o.store);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.fileKind, kFileReceiverText);
    EXPECT_EQ(o.store.scanTrace.Size(), 2u);
    EXPECT_EQ(+o.params.rangeStop[0], 300.0);
    EXPECT_TRUE(o.store.textHeaderLoaded);
    // Judged by its own lines, under their name; the choice stays what it was.
    EXPECT_EQ(o.store.limits.limitFreq[1], 30.0f);
    EXPECT_EQ(GetTextField(o.store.namesInForce.limitName), "ClassB");
    EXPECT_EQ(GetTextField(o.params.limitName), "Chosen");

    r = OpenMeasurementFile(dir.File("b.dat"), o.params, o.store);
    EXPECT_EQ(r.fileKind, kFileRecords18);
    EXPECT_EQ(o.store.scanTrace.Size(), 2u);
    EXPECT_EQ(o.store.scanTrace.Find(10.0f), 50.0f);
    EXPECT_EQ(+o.params.startFreq, 10.0);
    EXPECT_EQ(+o.params.rangeStop[0], 0.0);
    // Nothing of the text file's measurement stays: no final test, no header text, no
    // test time or detector of its own ...
    EXPECT_EQ(FinalTestAt(std::as_const(o.store.finalTests), 0, 0).freq, 0.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(o.store.finalTests), 0, 1).freq, 0.0f);
    for (std::string_view text :
         {GetTextField(o.store.testHeader.operatorName), GetTextField(o.store.testHeader.eut),
          GetTextField(o.store.testHeader.testtime), GetTextField(o.store.testHeader.ttime),
          GetTextField(o.store.testHeader.remark)})
        EXPECT_EQ(text, "");
    EXPECT_EQ(o.store.testHeader.detector, 1);
    EXPECT_FALSE(o.store.textHeaderLoaded);
    // ... nor its limit lines: the record file is judged by the chosen standard.
    EXPECT_EQ(std::memcmp(&o.store.limits, &o.store.chosen.limits, sizeof o.store.limits), 0);
    EXPECT_EQ(GetTextField(o.store.namesInForce.limitName), "Chosen");
    EXPECT_EQ(GetTextField(o.params.limitName), "Chosen");

    // So it shows what it shows as the first file opened with that choice.
    Opened first;
    first.store.chosen = o.store.chosen;
    SetTextField(first.params.limitName, "Chosen");
    ASSERT_TRUE(OpenMeasurementFile(dir.File("b.dat"), first.params, first.store).opened);
    ExpectSameStore(o, first);
}

TEST(OpenMeasurementFile, AFileWhoseFirstLineHasAKeyIsATextFileWhateverItsLength) {
    TempDir dir;
    for (std::size_t length : {36u, 52u, 234u, 468u, 37u}) {
        std::string text = "freq:1 lev:40\n";
        text += std::string(length - text.size() - 1, ' ') + "\n";
        WriteFileBytes(dir.File("t.bsa"), text);
        Opened o;
        OpenResult r = OpenMeasurementFile(dir.File("t.bsa"), o.params, o.store);
        EXPECT_TRUE(r.opened) << length;
        EXPECT_EQ(r.fileKind, kFileReceiverText) << length;
        EXPECT_TRUE(o.store.textHeaderLoaded) << length;
        EXPECT_EQ(o.store.scanTrace.Find(1.0f), 40.0f) << length;
    }
}

TEST(OpenMeasurementFile, WhatHoldsAMeasurement) {
    struct Case {
        const char* what;
        std::string bytes;
        FileKind kind;
    } cases[] = {
        {"header lines and no points", "operator:Li\nremark:empty scan\n", kFileReceiverText},
        {"a marker line alone", "scandata:\n", kFileReceiverText},
        {"a key on a later line", "# exported\nfreq:1 lev:2\n", kFileReceiverText},
        {"a key on a later line after a CR alone", "# exported\rfreq:1 lev:2\r", kFileReceiverText},
        {"a key on a later line, records' length, no record measurement",
         "#\n" + std::string(30, 'x') + "\nfreq:1 lev:2\n", kFileReceiverText},
        {"18-byte records", Record18(10.0, 50.0) + Record18(20.0, -1e6), kFileRecords18},
        {"some frequencies at or below 0",
         Record18(0.0, 1.0) + Record18(-5.0, 1.0) + Record18(1e6, 2.0), kFileRecords18},
        {"26-byte records", Record26(10.0, 50.0, 40.0) + Record26(20.0, 51.0, 41.0),
         kFileRecords26},
        {"records whose bytes look like a table", RecordsThatLookLikeATable(), kFileRecords18},
        // The two bytes before a record's frequency are not read and may be anything,
        // a UTF-16 byte order mark included.
        {"18-byte records beginning FF FE",
         "\xFF\xFE" + Record18(10.0, 50.0).substr(2) + Record18(20.0, 51.0), kFileRecords18},
        {"26-byte records beginning FE FF",
         "\xFE\xFF" + Record26(10.0, 50.0, 40.0).substr(2) + Record26(20.0, 51.0, 41.0),
         kFileRecords26},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("m"), c.bytes);
        for (bool fromFile : {true, false}) {
            Opened o;
            OpenResult r = fromFile ? OpenMeasurementFile(dir.File("m"), o.params, o.store)
                                    : OpenMeasurementBuffer(c.bytes, o.params, o.store);
            EXPECT_TRUE(r.opened) << c.what;
            EXPECT_FALSE(r.noMeasurement) << c.what;
            EXPECT_EQ(r.fileKind, c.kind) << c.what;
        }
    }
}

TEST(OpenMeasurementFile, AFileWithoutAMeasurementIsRefusedAndChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::string random(18 * 40, '\0');
    std::uint32_t x = 12345;
    for (char& c : random)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"an empty file", ""},
        {"a README", "Ravur\n=====\n\nA viewer for EMI measurements.\r\nfrequency: 1\n"},
        {"keys in the wrong case or after a blank", "Freq:1 lev:2\n freq:1 lev:2\nREMARK:x\n"},
        {"random bytes of a record length", random},
        {"mostly no measurement", Record18(10.0, 50.0) + Record18(20.0, nan) + Record18(inf, 1.0)},
        {"no frequency above 0", Record18(0.0, 50.0) + Record18(-1.0, 50.0)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("m"), c.bytes);
        for (bool fromFile : {true, false}) {
            Opened o;
            o.store.scanTrace.Set(1.0f, 2.0f);
            SetFinalTestAt(o.store.finalTests, 0, 0).freq = 3.0f;
            SetTextField(o.store.testHeader.remark, "shown");
            o.store.textHeaderLoaded = true;
            o.params.freqStep = 0.005;
            Opened before;
            before.params = o.params;
            before.store.scanTrace.Set(1.0f, 2.0f);
            before.store.finalTests = o.store.finalTests;
            before.store.testHeader = o.store.testHeader;
            before.store.textHeaderLoaded = true;

            OpenResult r = fromFile ? OpenMeasurementFile(dir.File("m"), o.params, o.store)
                                    : OpenMeasurementBuffer(c.bytes, o.params, o.store);
            EXPECT_FALSE(r.opened) << c.what;
            EXPECT_TRUE(r.noMeasurement) << c.what;
            EXPECT_FALSE(r.error.empty()) << c.what;
            ExpectSameStore(o, before);
            EXPECT_EQ(o.store.scanTrace.Find(1.0f), 2.0f) << c.what;
        }
    }
}

// Text holds no NUL byte, which every record does: no length makes it records. Such
// headerless tables are read as the tables they are.
TEST(OpenMeasurementFile, TextOfARecordLengthIsNeverRecords) {
    const struct Case {
        const char* what;
        std::string bytes;
        float f, level;
    } cases[] = {
        {"a headerless table of 18-byte records' length",
         TextOfLength("0.15,45.2\n0.2,44.1\n0.25,43.9\n0.3,40.5\n", 18), 0.25f, 43.9f},
        {"a log of 26-byte records' length",
         TextOfLength("30.000,40.00\n30.500,40.25\n31.000,40.50\n31.500,40.75\n32.000,41.00\n"
                      "32.500,41.25\n33.000,41.50\n33.500,41.75\n34.000,42.00\n",
                      26),
         31.5f, 40.75f},
        {"UTF-16 text (NUL bytes and all) of 18-byte records' length",
         [] {
             std::string text = "Frequency,Peak\n1,40\n2,41\n3,42\n";
             while ((2 + 2 * text.size()) % 18 != 0)
                 text += '\n';
             std::string bytes = "\xFF\xFE";
             for (char ch : text)
                 bytes += std::string{ch, '\0'};
             return bytes;
         }(),
         2.0f, 41.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o;
        const OpenResult r = OpenMeasurementBuffer(c.bytes, o.params, o.store);
        ASSERT_TRUE(r.opened) << r.error;
        EXPECT_EQ(o.store.import.format, "delimited table");
        EXPECT_EQ(o.store.scanTrace.Find(c.f), c.level);
    }
}

// A record whose values are not all finite numbers within ±10^6 is no measurement:
// skipped and counted, the scan range taken from the records that are.
TEST(OpenMeasurementFile, RecordsThatAreNoMeasurementAreSkippedAndCounted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::string bytes;
        FileKind kind;
        std::size_t points, skipped;
        double start, stop;
    } cases[] = {
        {"a NaN level", Record18(10.0, 50.0) + Record18(20.0, nan), kFileRecords18, 1, 1, 10, 10},
        {"an infinite first frequency", Record18(inf, 50.0) + Record18(20.0, 1.0), kFileRecords18,
         1, 1, 20, 20},
        {"a level beyond 10^6", Record18(10.0, 1.5e6) + Record18(20.0, 1.0) + Record18(30.0, 2.0),
         kFileRecords18, 2, 1, 20, 30},
        {"a last frequency beyond -10^6", Record18(10.0, 1.0) + Record18(-2e6, 1.0), kFileRecords18,
         1, 1, 10, 10},
        {"a NaN average level", Record26(10.0, 50.0, nan) + Record26(20.0, 51.0, 41.0),
         kFileRecords26, 1, 1, 20, 20},
        {"10^6 itself", Record18(1e6, -1e6) + Record18(20.0, 1.0), kFileRecords18, 2, 0, 1e6, 20},
    };
    for (const Case& c : cases) {
        Opened o;
        const OpenResult r = OpenMeasurementBuffer(c.bytes, o.params, o.store);
        ASSERT_TRUE(r.opened) << c.what;
        EXPECT_EQ(r.fileKind, c.kind) << c.what;
        EXPECT_EQ(o.store.scanTrace.Size(), c.points) << c.what;
        EXPECT_EQ(o.store.avTrace.Size(), c.kind == kFileRecords26 ? c.points : 0u) << c.what;
        for (const auto& pt : o.store.scanTrace.Points())
            EXPECT_TRUE(std::fabs(pt.level) <= 1e6f) << c.what;
        EXPECT_EQ(o.store.import.skippedRows, c.skipped) << c.what;
        EXPECT_EQ(+o.params.startFreq, c.start) << c.what;
        EXPECT_EQ(+o.params.stopFreq, c.stop) << c.what;
    }
}

// The file shown, read again while it is being written, is taken only once it holds
// points again; until then the records stay exactly as they were.
TEST(ReopenMeasurementFile, TakesTheFileOnlyWhenItHoldsPoints) {
    const std::string text = kTextFile;
    const std::string header = text.substr(0, text.find("freq:1 lev:40"));
    const std::string records = Record18(10.0, 50.0) + Record18(20.0, 51.0);
    struct Case {
        const char* what;
        std::optional<std::string> bytes; // none: the file is gone
    } cases[] = {
        {"empty", ""},
        {"the header alone", header},
        {"records cut short", records.substr(0, 18 + 5)},
        {"no measurement", "Ravur\n"},
        {"gone for the moment", std::nullopt},
    };
    TempDir dir;
    const std::string path = dir.File("shown.bsa");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o, before;
        WriteFileBytes(path, text);
        ASSERT_TRUE(OpenMeasurementFile(path, o.params, o.store).opened);
        ASSERT_TRUE(OpenMeasurementFile(path, before.params, before.store).opened);
        if (c.bytes)
            WriteFileBytes(path, *c.bytes);
        else
            ASSERT_EQ(::unlink(path.c_str()), 0);
        const OpenResult r = ReopenMeasurementFile(path, o.params, o.store);
        EXPECT_FALSE(r.opened);
        ExpectSameStore(o, before);
        EXPECT_EQ(o.store.scanTrace.Find(2.0f), 41.0f);
    }

    // Written in full, the new file is read as an open reads it.
    Opened o, opened;
    WriteFileBytes(path, text);
    ASSERT_TRUE(OpenMeasurementFile(path, o.params, o.store).opened);
    WriteFileBytes(path, records);
    const OpenResult r = ReopenMeasurementFile(path, o.params, o.store);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.fileKind, kFileRecords18);
    WriteFileBytes(path, text);
    ASSERT_TRUE(OpenMeasurementFile(path, opened.params, opened.store).opened);
    WriteFileBytes(path, records);
    ASSERT_TRUE(OpenMeasurementFile(path, opened.params, opened.store).opened);
    ExpectSameStore(o, opened);
    EXPECT_EQ(o.store.scanTrace.Find(20.0f), 51.0f);
    EXPECT_FALSE(o.store.scanTrace.Find(2.0f));
}

TEST(OpenMeasurementFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    ::alarm(20); // a pipe read as a file would never end
    for (const std::string& path : {dir.File("pipe"), std::string("/dev/zero"), dir.path()}) {
        Opened o;
        OpenResult r = OpenMeasurementFile(path, o.params, o.store);
        EXPECT_FALSE(r.opened) << path;
        EXPECT_FALSE(r.noMeasurement) << path;
        EXPECT_FALSE(r.error.empty()) << path;
    }
    ::alarm(0);
}

long PeakMemoryKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// AddressSanitizer keeps the memory freed last in quarantine and writes the shadow of
// every allocation it frees, touched or not: there the resident memory tells of the
// sanitizer, not of the reader, and only what the open gives is checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTellsTheReader = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryTellsTheReader = false;
#else
constexpr bool kResidentMemoryTellsTheReader = true;
#endif
#else
constexpr bool kResidentMemoryTellsTheReader = true;
#endif

TEST(OpenMeasurementFile, MemoryFollowsTheDataKeptNotTheLengthOfALine) {
    // 600 MB without a line break (a sparse file, so the disk holds none of it): once
    // a text file with a remark, once no measurement at all.
    TempDir dir;
    struct Case {
        std::string start;
        bool measurement;
    } cases[] = {{"remark:one line", true}, {"", false}};
    for (const Case& c : cases) {
        const std::string path = dir.File("long.txt");
        WriteFileBytes(path, c.start);
        ASSERT_EQ(::truncate(path.c_str(), 600'000'001), 0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5"; // peak resident memory starts again from here
        }
        const long before = PeakMemoryKiB("VmRSS:");
        Opened o;
        OpenResult r = OpenMeasurementFile(path, o.params, o.store);
        const long peak = PeakMemoryKiB("VmHWM:");
        EXPECT_EQ(r.opened, c.measurement);
        EXPECT_EQ(r.noMeasurement, !c.measurement);
        if (c.measurement) {
            EXPECT_EQ(GetTextField(o.store.testHeader.remark), "one line");
        }
        ASSERT_GT(before, 0);
        if (!kResidentMemoryTellsTheReader)
            continue;
        EXPECT_LT(peak - before, 64 * 1024) << "KiB above the baseline";
    }
}

TEST(OpenMeasurementFile, AFileThatCannotBeOpenedChangesNothing) {
    TempDir dir;
    Opened o;
    o.store.scanTrace.Set(1.0f, 2.0f);
    o.params.rangeStart[0] = 30.0;
    for (const std::string& path : {dir.File("missing.bsa"), dir.path()}) {
        OpenResult r = OpenMeasurementFile(path, o.params, o.store);
        EXPECT_FALSE(r.opened) << path;
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_EQ(o.store.scanTrace.Size(), 1u);
    EXPECT_EQ(+o.params.rangeStart[0], 30.0);
}

TEST(OpenMeasurementFile, ReadsTheBundledSamples) {
    struct Case {
        const char* name;
        FileKind kind;
        std::size_t scan, av;
    } cases[] = {{"sample.bsa", kFileReceiverText, 5970, 5970},
                 {"radiated18.dat", kFileRecords18, 400, 0},
                 {"conducted26.dat", kFileRecords26, 402, 402}};
    for (const auto& c : cases) {
        Opened o;
        OpenResult r = OpenMeasurementFile(SamplePath(c.name), o.params, o.store);
        ASSERT_TRUE(r.opened) << c.name;
        EXPECT_EQ(r.fileKind, c.kind) << c.name;
        EXPECT_EQ(o.store.scanTrace.Size(), c.scan) << c.name;
        EXPECT_EQ(o.store.avTrace.Size(), c.av) << c.name;
    }
}

} // namespace
