#include <gtest/gtest.h>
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
    EXPECT_EQ(RunInfo(SamplePath("sample.bsa"), params, store, out, err), 0);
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
              "detector: 2\n");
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
    ASSERT_EQ(RunInfo(dir.File("r.bsa"), params, store, out, err), 0);
    EXPECT_NE(out.str().find("frequency step: 0.005000\n"
                             "range 2: 30.000000 300.000000 0.050000\n"
                             "range 4: 300.000000 1000.000000 0.100000\n"
                             "final-test QP rows: 0\n"),
              std::string::npos)
        << out.str();
}

TEST(InfoCommand, AFileThatCannotBeOpenedIsAnError) {
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    EXPECT_EQ(RunInfo(dir.File("nope.bsa"), params, store, out, err), 1);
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
