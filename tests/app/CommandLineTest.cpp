#include <gtest/gtest.h>
#include <cstring>
#include <sstream>

#include "app/CommandLine.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "support/TestSupport.h"

namespace {

TEST(InfoCommand, PrintsTheSummaryOfTheSample) {
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    EXPECT_EQ(RunInfo(SamplePath("sample.bsa"), TempDir().path(), params, store, out, err), 0);
    EXPECT_EQ(out.str(),
              "file kind: 2\n"
              "scan points: 5970\n"
              "average points: 5970\n"
              "first frequency: 0.150\n"
              "last frequency: 29.995\n"
              "start frequency: 0.150000\n"
              "stop frequency: 30.000000\n"
              "frequency step: 0.005000\n"
              "final-test QP rows: 6\n"
              "final-test AV rows: 6\n"
              "limit name: CISPR32B-CE\n"
              "limit points: 10\n"
              "transducer name: LISN-ENV216\n"
              "operator: Zhang\n"
              "testorgan: EMC-Lab\n"
              "eut: PSU-65W\n"
              "testplace: 屏蔽室1\n"
              "testtime: 2026/12/21/14:5\n"
              "ttime: 30\n"
              "remark: L1,230V/50Hz,满载\n"
              "detector: 2\n"
              "QP 0 0.200 58.450 64.571 -6.121\n"
              "QP 1 0.330 54.310 60.857 -6.547\n"
              "QP 2 0.925 44.980 56.000 -11.020\n"
              "QP 3 2.045 36.890 56.000 -19.110\n"
              "QP 4 11.550 42.850 60.000 -17.150\n"
              "QP 5 15.115 35.070 60.000 -24.930\n"
              "AV 0 0.200 53.400 54.571 -1.171\n"
              "AV 1 0.330 50.890 50.857 0.033\n"
              "AV 2 0.925 41.740 46.000 -4.260\n"
              "AV 3 2.045 34.590 46.000 -11.410\n"
              "AV 4 11.550 40.530 50.000 -9.470\n"
              "AV 5 15.115 30.350 50.000 -19.650\n");
    EXPECT_EQ(err.str(), "");
}

TEST(InfoCommand, ListsOnlyTheFurtherRangesThatArePresent) {
    TempDir dir;
    WriteFileBytes(dir.File("r.bsa"), "startfreq:0.15 endfreq:30 freqstep:0.005\n"
                                      "startfreq:30 endfreq:300 freqstep:0.05\n"
                                      "startfreq:0 endfreq:0 freqstep:0\n"
                                      "startfreq:300 endfreq:1000 freqstep:0.1\n");
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    ASSERT_EQ(RunInfo(dir.File("r.bsa"), dir.path(), params, store, out, err), 0);
    EXPECT_NE(out.str().find("frequency step: 0.005000\n"
                             "range 2: 30.000000 300.000000 0.050000\n"
                             "range 4: 300.000000 1000.000000 0.100000\n"
                             "final-test QP rows: 0\n"),
              std::string::npos)
        << out.str();
}

TEST(InfoCommand, RunsTheSettingsStartUpOfTheWorkingFolderFirst) {
    // The working folder's settings name a limit standard; the record file carries no
    // limit of its own, so the final-test rows of an earlier text file are measured
    // against the standard of the settings.
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    WriteFileBytes(folder + "/sysdata/Flat.lmt", "limitfilename=Flat\nid=0 freq=1 level=50\nid=1 freq=100 level=50\n");
    MeasurementParams saved{};
    DataStore scratch;
    applyDefaults(saved, scratch.testHeader);
    std::memcpy(saved.limitName, "Flat", 5);
    saveParamFile(saved, folder);

    MeasurementParams params{};
    DataStore store;
    store.finalTests.finalTestFreq[0][0] = 10.0f;
    store.finalTests.finalTestLevel[0][0] = 45.0f;
    WriteFileBytes(dir.File("r.dat"), std::string(18, '\0'));
    std::ostringstream out, err;
    ASSERT_EQ(RunInfo(dir.File("r.dat"), folder, params, store, out, err), 0);
    EXPECT_NE(out.str().find("limit name: Flat\nlimit points: 2\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("QP 0 10.000 45.000 50.000 -5.000\n"), std::string::npos) << out.str();
}

TEST(InfoCommand, AFileThatCannotBeOpenedIsAnError) {
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    EXPECT_EQ(RunInfo(dir.File("nope.bsa"), dir.path(), params, store, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("nope.bsa"), std::string::npos);
    EXPECT_EQ(err.str().back(), '\n');
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1); // one line
}

TEST(CommandLine, HelpVersionAndUnknownOptions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outPart;
    } cases[] = {
        {{"ravur", "--help"}, 0, "--info FILE"},
        {{"ravur", "--version"}, 0, "Ravur 1.0"},
        {{"ravur", "--bogus"}, 2, ""},
        {{"ravur", "--info"}, 2, ""},
        {{"ravur"}, -1, ""},
        {{"ravur", "file.bsa"}, -1, ""},
    };
    for (auto& c : cases) {
        std::vector<char*> argv;
        for (auto& a : c.args)
            argv.push_back(a.data());
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), c.status)
            << c.args.back();
        EXPECT_NE(out.str().find(c.outPart), std::string::npos) << c.args.back();
    }
}

} // namespace
