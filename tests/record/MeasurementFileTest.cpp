#include <cstring>
#include <gtest/gtest.h>

#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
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

const char* const kTextFile = "eut:TV\nremark:first\nstartfreq:0.15 endfreq:30 freqstep:0.005\n"
                              "startfreq:30 endfreq:300 freqstep:0.05\n"
                              "freq:1 lev:40\nfreq:2 lev:41\ntablefreq:1 tablelev:39\n"
                              "limitfreq:0.15 limitlev:66\nlimitfreq:30 limitlev:60\n";

TEST(OpenMeasurementFile, ATextFileThenARecordFile) {
    TempDir dir;
    WriteFileBytes(dir.File("a.bsa"), kTextFile);
    WriteFileBytes(dir.File("b.dat"), Record18(10.0, 50.0) + Record18(20.0, 51.0));
    Opened o;

    OpenResult r = OpenMeasurementFile(dir.File("a.bsa"), o.params, o.store);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.fileKind, kFileReceiverText);
    EXPECT_EQ(o.store.scanTrace.Size(), 2u);
    EXPECT_EQ(+o.params.rangeStop[0], 300.0);

    r = OpenMeasurementFile(dir.File("b.dat"), o.params, o.store);
    EXPECT_EQ(r.fileKind, kFileRecords18);
    // The traces and scan ranges follow the record file ...
    EXPECT_EQ(o.store.scanTrace.Size(), 2u);
    EXPECT_EQ(o.store.scanTrace.Find(10.0f), 50.0f);
    EXPECT_EQ(+o.params.startFreq, 10.0);
    EXPECT_EQ(+o.params.rangeStop[0], 0.0);
    EXPECT_EQ(GetTextField(o.store.testHeader.eut), "");
    // ... the final tests, the limit table and the remark stay the text file's.
    EXPECT_EQ(o.store.finalTests.finalTestFreq[0][0], 1.0f);
    EXPECT_EQ(o.store.limits.limitFreq[1], 30.0f);
    EXPECT_EQ(GetTextField(o.store.testHeader.remark), "first");
    EXPECT_TRUE(o.store.textHeaderLoaded);
}

TEST(OpenMeasurementFile, ATextFileWithARecordLengthIsReadAsRecords) {
    TempDir dir;
    std::string text = "freq:1 lev:40\n";
    text += std::string(36 - text.size(), ' ');
    WriteFileBytes(dir.File("t.bsa"), text);
    Opened o;
    OpenResult r = OpenMeasurementFile(dir.File("t.bsa"), o.params, o.store);
    EXPECT_EQ(r.fileKind, kFileRecords18);
    EXPECT_FALSE(o.store.textHeaderLoaded);
    EXPECT_EQ(o.store.scanTrace.Size(), 2u);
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
