/*
 * Runs the commands on a single measurement file (--info, --convert and the CSV --export) and the
 * --init of a working folder, and compares exit status, output text and the files left behind.
 * Most tests call RunInfo, RunConvert or RunCsvExport with new params and store, which the command
 * fills and the test may read afterwards; others go through RunCommandLine to include the parsing.
 * Status 0 is success, 1 a failure of the work, 2 a usage mistake and -1 a line left to the
 * window. A command reads the folder's settings first, so helpers write them before it runs. A
 * removed working folder and a memory limit are tried in a child process, which keeps their
 * effects out of the other tests.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/CommandLine.h"
#include "cli/WorkingFolder.h"
#include "corrections/SettingsStartUp.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverText.h"
#include "record/TextField.h"
#include "support/FinalTests.h"
#include "support/GlobalRecords.h"
#include "support/TestSupport.h"

namespace {

// A working folder in `dir` whose settings choose the standard "Flat" of `points`.
std::string FolderWhoseSettingsChoose(TempDir& dir, const std::string& points) {
    // The standard's file and the name in the settings have to agree: limitName "Flat" is looked
    // up as sysdata/Flat.lmt.
    const std::string folder = dir.MakeWorkingFolder();
    WriteFileBytes(folder + "/sysdata/Flat.lmt", "limitfilename=Flat\n" + points);
    MeasurementParams saved{};
    // Needed only because applyDefaults also fills a test header; nothing of it is saved.
    DataStore scratch;
    applyDefaults(saved, scratch.testHeader);
    // Five bytes: the four letters and the zero that ends them. The name is set after the
    // defaults, so that they cannot replace it.
    std::memcpy(saved.limitName, "Flat", 5);
    saveParamFile(saved, folder);
    return folder;
}

// A command of an output and a file, the rest as the command line leaves it.
FileCommand OutAndFile(std::string out, std::string file) {
    // An empty `out` serves for commands that write no file.
    FileCommand command;
    command.out = std::move(out);
    command.file = std::move(file);
    return command;
}

TEST(InfoCommand, PrintsTheSummaryOfTheSample) {
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    // The temporary folder lives to the end of this statement, which covers the whole call. The
    // limit judged against is the sample's own, as the "from the file" in the expected text says.
    EXPECT_EQ(RunInfo(SamplePath("sample.bsa"), TempDir().path(), params, store, out, err), 0);
    // Margins are level minus limit, so a positive one is over: AV 1 is 50.890 - 49.451 = 1.439.
    // The scan reads higher at the same frequency (51.260 - 49.451 = 1.809), yet the reason of the
    // verdict quotes the final-test row. 5970 points in steps of 0.005 from 0.150 end at 29.995,
    // one step before the stop frequency.
    EXPECT_EQ(out.str(), "file kind: 2 (receiver text)\n"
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
                         "detector: 2 (peak)\n"
                         "rows: list index frequency(MHz) level limit margin\n"
                         "QP 0 0.200 58.450 63.611 -5.161\n"
                         "QP 1 0.330 54.310 59.451 -5.141\n"
                         "QP 2 0.925 44.980 56.000 -11.020\n"
                         "QP 3 2.045 36.890 56.000 -19.110\n"
                         "QP 4 11.550 42.850 60.000 -17.150\n"
                         "QP 5 15.115 35.070 60.000 -24.930\n"
                         "AV 0 0.200 53.400 53.611 -0.211\n"
                         "AV 1 0.330 50.890 49.451 1.439\n"
                         "AV 2 0.925 41.740 46.000 -4.260\n"
                         "AV 3 2.045 34.590 46.000 -11.410\n"
                         "AV 4 11.550 40.530 50.000 -9.470\n"
                         "AV 5 15.115 30.350 50.000 -19.650\n"
                         "verdict: FAIL\n"
                         "verdict reason: worst margin +1.439 dB at 0.330 MHz, AV\n"
                         "limit source: CISPR32B-CE (from the file)\n"
                         "units: levels not stated, limit dBµV\n"
                         "rows judged: QP 6, AV 6\n"
                         "rows not judged: 0\n"
                         "scan worst QP: -2.641 dB at 0.330 MHz (level 56.810, limit 59.451, "
                         "5970 points)\n"
                         "scan worst AV: +1.809 dB at 0.330 MHz (level 51.260, limit 49.451, "
                         "5970 points, average trace)\n"
                         "transducer: LISN-ENV216: in the levels (the receiver's)\n"
                         "av transducer: none\n"
                         "worst QP: 1 0.330 54.310 59.451 -5.141\n"
                         "worst AV: 1 0.330 50.890 49.451 1.439\n");
    EXPECT_EQ(err.str(), "");
}

// The verdict goes by the margins as listed: a row whose margin lists as 0.000 is not
// over its limit, however its level and limit were rounded. A row with a limit but a
// level of no number leaves the verdict open, and says why.
TEST(InfoCommand, TheVerdictOnTheRowsAsListed) {
    // In the first row the level is really above the limit, 63.611 against 63.610560, but by
    // 0.00044, which lists as 0.000 and passes. In the second, 63.6116 is over by 0.00104, lists
    // as 0.001 and fails. A rule on the unrounded difference would fail both.
    struct Case {
        float level;
        bool limit;
        const char* row;
        const char* verdict;
    } cases[] = {
        {63.611f, true, "QP 0 0.200 63.611 63.611 0.000\n",
         "verdict: PASS\nverdict reason: every final-test row below its limit\n"},
        {63.6116f, true, "QP 0 0.200 63.612 63.611 0.001\n",
         "verdict: FAIL\nverdict reason: worst margin +0.001 dB at 0.200 MHz, QP\n"},
        {NAN, true, "QP 0 0.200 nan 63.611\n",
         "verdict: UNKNOWN\nverdict reason: 1 row not judged: QP 0 at 0.200 MHz: no number as "
         "its level\n"},
        {63.611f, false, "QP 0 0.200 63.611\n", "verdict: none\nverdict reason: no limit chosen\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        MeasurementParams params{};
        DataStore store;
        if (c.limit) {
            // The QP line slopes from 66 at 0.15 MHz to 56 at 0.5 MHz, straight over log f:
            // 63.610560 at 0.2.
            const float line[][2] = {{0.15f, 66}, {0.15f, 56}, {0.5f, 56}};
            for (int i = 0; i < 3; ++i) {
                // Points are written straight into the store, so no file or standard takes part
                // and the limit at 0.2 MHz is known exactly. Without them the store has no limit
                // and the verdict is "none".
                store.limits.limitFreq[i] = line[i][0];
                store.limits.limitLevel[i] = line[i][1];
            }
        }
        // List 0 is QP and the last index is the row: the "QP 0" of the expected text. The call
        // gives back the row itself, so its fields can be assigned.
        SetFinalTestAt(store.finalTests, 0, 0).freq = 0.2f;
        SetFinalTestAt(store.finalTests, 0, 0).level = c.level;
        const std::string info = MeasurementSummary(params, store, 2);
        // One unbroken piece from the detector to the reason, so a further row, or a line between
        // the row and the verdict, would make the search fail. The detector reads 0 because the
        // header of the new store is untouched.
        EXPECT_NE(info.find(std::string("detector: 0 (average)\n"
                                        "rows: list index frequency(MHz) level limit margin\n") +
                            c.row + c.verdict),
                  std::string::npos)
            << info;
    }
}

TEST(InfoCommand, ListsOnlyTheFurtherRangesThatArePresent) {
    TempDir dir;
    // The third range is all zeros and is left out, but the fourth keeps its number: the list goes
    // from "range 2" to "range 4". The file has no trace points, and its ranges alone are enough
    // for it to open.
    WriteFileBytes(dir.File("r.bsa"), "startfreq:0.15 endfreq:30 freqstep:0.005\n"
                                      "startfreq:30 endfreq:300 freqstep:0.05\n"
                                      "startfreq:0 endfreq:0 freqstep:0\n"
                                      "startfreq:300 endfreq:1000 freqstep:0.1\n");
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    ASSERT_EQ(RunInfo(dir.File("r.bsa"), dir.path(), params, store, out, err), 0);
    // The first range is told by the start, stop and step lines. The piece runs on to the
    // final-test count, so a "range 3" or "range 5" line would break the match.
    EXPECT_NE(out.str().find("frequency step: 0.005000\n"
                             "range 2: 30.000000 300.000000 0.050000\n"
                             "range 4: 300.000000 1000.000000 0.100000\n"
                             "final-test QP rows: 0\n"),
              std::string::npos)
        << out.str();
}

TEST(InfoCommand, RunsTheSettingsStartUpOfTheWorkingFolderFirst) {
    // The working folder's settings name a limit standard; the record file carries no
    // limit of its own, so the standard of the settings stays in force.
    TempDir dir;
    // Flat at 50 dB with two points, so both the name and the count in the summary can be traced
    // to this standard.
    const std::string folder =
        FolderWhoseSettingsChoose(dir, "id=0 freq=1 level=50\nid=1 freq=100 level=50\n");

    MeasurementParams params{};
    DataStore store;
    // One binary record of 18 bytes: two bytes left at zero, the frequency as a double at offset 2
    // and the level as a double at offset 10 (2 + 8 + 8 = 18).
    std::string record(18, '\0');
    const double freq = 10.0, level = 45.0;
    // Copied bytewise because offset 2 is not aligned for a double. The bytes are in the order of
    // the machine that runs the test.
    std::memcpy(&record[2], &freq, 8);
    std::memcpy(&record[10], &level, 8);
    WriteFileBytes(dir.File("r.dat"), record);
    std::ostringstream out, err;
    ASSERT_EQ(RunInfo(dir.File("r.dat"), folder, params, store, out, err), 0);
    EXPECT_NE(out.str().find("limit name: Flat\nlimit points: 2\n"), std::string::npos)
        << out.str();
}

TEST(InfoCommand, AFileThatCannotBeOpenedIsAnError) {
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    EXPECT_EQ(RunInfo(dir.File("nope.bsa"), dir.path(), params, store, out, err), 1);
    // A failed command leaves standard output empty, so a script that reads it gets no half
    // summary.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("nope.bsa"), std::string::npos);
    EXPECT_EQ(err.str().back(), '\n');
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1); // one line
}

TEST(InfoCommand, AFileWithoutAMeasurementIsAnError) {
    TempDir dir;
    // Text with a colon and a frequency in it, but none of the fields of a measurement: looking
    // similar must not be enough.
    WriteFileBytes(dir.File("README"), "Ravur\n\nfrequency: 1 MHz\n");
    WriteFileBytes(dir.File("empty.dat"), "");
    // /dev/zero has no end of file. A reader that waited for the end before judging the contents
    // would not come back.
    for (const char* name : {"README", "empty.dat", "/dev/zero"}) {
        // The device is an absolute path and is taken as it is; the other names belong to the
        // test's folder.
        const std::string path = name[0] == '/' ? name : dir.File(name);
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        EXPECT_EQ(RunInfo(path, dir.path(), params, store, out, err), 1) << name;
        EXPECT_EQ(out.str(), "") << name;
        EXPECT_NE(err.str().find(path), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str(); // one line
    }
}

// Opens `path`, saves what it shows under a new name and opens that: both give the
// same summary.
void ExpectSavingKeepsTheInfo(const std::string& path) {
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    std::ostringstream first, again, err;
    // The assertions here leave this helper and not the test that called it, so a caller goes on
    // after a failure.
    ASSERT_EQ(RunInfo(path, dir.path(), params, store, first, err), 0) << err.str();
    MessageRecorder messages;
    // The writer gives back an error or nothing, so an empty optional means that the file was
    // saved.
    ASSERT_FALSE(writeReceiverText(dir.File("saved.bsa"), params, store).has_value());
    // New records for the second opening: whatever the second summary shows has to come from the
    // saved file and cannot be left over from the first.
    MeasurementParams params2{};
    DataStore store2;
    ASSERT_EQ(RunInfo(dir.File("saved.bsa"), dir.path(), params2, store2, again, err), 0);
    // The summaries are compared as printed. A value with more decimals than they show may be
    // rounded by the save without a difference here.
    EXPECT_EQ(again.str(), first.str());
    EXPECT_TRUE(messages.texts.empty());
}

TEST(InfoCommand, ASavedFileGivesTheInfoOfTheFileItCameFrom) {
    ExpectSavingKeepsTheInfo(SamplePath("sample.bsa"));

    TempDir dir;
    // Fills what the sample does not: five ranges, header texts with slashes and commas, detector
    // 0, a negative level, an average trace of a single point and a transducer with a point. The
    // frequency 0.0093457 has more decimals than the three of the summary's trace lines.
    WriteFileBytes(dir.File("m.bsa"),
                   "operator:Li Ming\r\ntestorgan:EMC Lab 2\r\neut:DC/DC 12 V\r\n"
                   "testplace:Room 3\r\ntesttime:2025/3/4/5:06\r\ndetector:0\r\nttime:100 ms\r\n"
                   "remark:L1, 230V/50Hz, full load\r\n"
                   "startfreq:0.009 endfreq:0.15 freqstep:0.001\r\n"
                   "startfreq:0.15 endfreq:30 freqstep:0.005\r\n"
                   "startfreq:30 endfreq:300 freqstep:0.05\r\n"
                   "startfreq:300 endfreq:1000 freqstep:0.1\r\n"
                   "startfreq:1000 endfreq:3000 freqstep:0.5\r\n"
                   "freq:0.0093457 lev:41.23456\r\nfreq:29.99 lev:-3.5\r\n"
                   "avfreq:0.15 avlev:30.1\r\n"
                   "tablefreq:0.2 tablelev:58.45\r\ntablefreqav:0.2 tablelevav:48.2\r\n"
                   "limitfilename:CISPR 32 B\r\nlimitfreq:0.15 limitlev:66\r\n"
                   "limitfreq:30 limitlev:60\r\nlimitfreq:0.15 limitlev:56\r\n"
                   "limitfreq:30 limitlev:50\r\ntdrfilename:LISN 1\r\ntdrfreq:0.15 tdrlev:0.5\r\n");
    ExpectSavingKeepsTheInfo(dir.File("m.bsa"));

    // The transducer points go back into the saved file.
    MeasurementParams params{};
    // Opened once more because the records that the helper filled are gone when it returns.
    DataStore store;
    std::ostringstream out, err;
    ASSERT_EQ(RunInfo(dir.File("m.bsa"), dir.path(), params, store, out, err), 0);
    ASSERT_FALSE(writeReceiverText(dir.File("again.bsa"), params, store).has_value());
    const std::string saved = ReadFileBytes(dir.File("again.bsa"));
    // The two checks pin the ends of the file: the header comes first and the transducer last, its
    // values padded to three decimals, so 0.15 is written as 0.150.
    EXPECT_TRUE(saved.starts_with("operator:Li Ming\r\ntestorgan:EMC Lab 2\r\n")) << saved;
    EXPECT_TRUE(saved.ends_with("tdrfilename:LISN 1\r\ntdrfreq:0.150 tdrlev:0.500\r\n")) << saved;
}

TEST(CommandLine, HelpVersionAndUnknownOptions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        // An empty part is found in any text, so the rows with "" check the status alone.
        std::string outPart;
    } cases[] = {
        {{"ravur", "--help"}, 0, "--info FILE"},
        {{"ravur", "--help"}, 0, "--excursion DB"},
        {{"ravur", "--help"}, 0, "--separation FRACTION"},
        {{"ravur", "--version"}, 0, "Ravur 1.0"},
        {{"ravur", "--bogus"}, 2, ""},
        {{"ravur", "--info"}, 2, ""},
        {{"ravur", "--info", "--peaks", "0", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "101", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3x", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks"}, 2, ""},
        {{"ravur", "--info", "f.bsa", "--limit"}, 2, ""},
        {{"ravur", "--info", "--limit", "", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--limit", "A", "--limit", "B", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3", "--excursion", "-1", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3", "--excursion", "nan", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3", "--excursion", "6dB", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3", "--excursion"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3", "--excursion", "6", "--excursion", "6", "f.bsa"},
         2,
         ""},
        {{"ravur", "--info", "--peaks", "3", "--separation", "1.5", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3", "--separation", "-0.1", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--peaks", "3", "--separation", "", "f.bsa"}, 2, ""},
        {{"ravur", "--info", "--excursion", "6", "f.bsa"}, 2, ""}, // no search to tune
        {{"ravur", "--convert", "o.bsa", "--separation", "0.1", "f.bsa"}, 2, ""},
        {{"ravur", "--export", "o.csv", "--peaks", "2", "--separation", "x", "f.bsa"}, 2, ""},
        {{"ravur", "--export", "o.bmp", "--peaks", "2", "--excursion", "-3", "f.bsa"}, 2, ""},
        {{"ravur", "--convert", "out.bsa"}, 2, ""},
        {{"ravur", "--export", "out.bmp"}, 2, ""},
        {{"ravur", "--export", "out.bmp", "--peaks", "3", "f.bsa"}, -1, ""}, // the drawing's
        {{"ravur", "--init"}, 2, ""},
        {{"ravur"}, -1, ""},
        {{"ravur", "file.bsa"}, -1, ""},
    };
    // Not const: argv needs char*, which data() gives only for strings that may be changed. The
    // pointers lead into this case's strings.
    for (auto& c : cases) {
        std::vector<char*> argv;
        for (auto& a : c.args)
            argv.push_back(a.data());
        std::ostringstream out, err;
        // A bitmap export with valid options gives -1 like a line for the window, whereas one
        // without an input file is already a usage mistake and gives 2.
        EXPECT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), c.status)
            << c.args.back();
        EXPECT_NE(out.str().find(c.outPart), std::string::npos) << c.args.back();
    }
}

bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// A working folder with the shipped class A and B standards and settings that choose
// class B.
struct LimitFolder {
    // Has to come before `folder`, whose initialiser calls it.
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    LimitFolder() {
        // Both standards have to be there: class B for the choice in the settings and class A for
        // the tests that name another with --limit.
        for (const char* name : {"CISPR32A-CE.lmt", "CISPR32B-CE.lmt"})
            WriteFileBytes(SysdataPath(folder, name),
                           ReadFileBytes(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/" + name));
        MeasurementParams chosen{};
        DataStore scratch;
        applyDefaults(chosen, scratch.testHeader);
        // Set after the defaults, which would otherwise have the last word on the name.
        SetTextField(chosen.limitName, "CISPR32B-CE");
        saveParamFile(chosen, folder);
    }
    // The raw bytes of the settings. Tests take them before and after a command to show that it
    // did not write the file.
    std::string Settings() const { return ReadFileBytes(SysdataPath(folder, "param.bin")); }
};

TEST(LimitOption, TheNamedStandardJudgesEveryFileForOneCommand) {
    LimitFolder f;
    // Read before the first command and compared after the last.
    const std::string settings = f.Settings();
    const std::string record = [] {
        // The same 18-byte layout as in RunsTheSettingsStartUpOfTheWorkingFolderFirst: frequency
        // at offset 2, level at offset 10.
        std::string r(18, '\0');
        const double freq = 0.2, level = 70.0;
        std::memcpy(&r[2], &freq, 8);
        std::memcpy(&r[10], &level, 8);
        return r;
    }();
    WriteFileBytes(f.dir.File("r.dat"), record);
    // The sample carries class B lines of its own; the record file none.
    for (const std::string& file : {SamplePath("sample.bsa"), f.dir.File("r.dat")}) {
        SCOPED_TRACE(file);
        FileCommand command;
        command.file = file;
        command.limit = "CISPR32A-CE";
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        ASSERT_EQ(RunInfo(command, f.folder, params, store, out, err), 0) << err.str();
        // The number of points tells the standards apart as well as the name: class A has 6, the
        // class B lines of the sample 10.
        EXPECT_TRUE(Has(out.str(), "limit name: CISPR32A-CE\nlimit points: 6\n")) << out.str();
        // The choice of the settings is not changed, nor saved.
        EXPECT_EQ(GetTextField(params.limitName), "CISPR32B-CE");
    }
    {
        FileCommand command;
        command.file = SamplePath("sample.bsa");
        command.limit = "CISPR32A-CE";
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        ASSERT_EQ(RunInfo(command, f.folder, params, store, out, err), 0);
        // The row that fails the sample under class B, 50.890 against 49.451, is now held against
        // 66.000 and lies 15.110 below it, which turns the verdict into PASS.
        EXPECT_TRUE(Has(out.str(), "AV 1 0.330 50.890 66.000 -15.110\n")) << out.str();
        EXPECT_TRUE(Has(out.str(), "verdict: PASS\n"));

        // The same command and records go on to a conversion, so the file is opened again over
        // data already loaded.
        command.out = f.dir.File("a.bsa");
        ASSERT_EQ(RunConvert(command, f.folder, params, store, err), 0) << err.str();
        // The standard named by the option is written into the file in place of the sample's own
        // lines, so a later opening without --limit finds class A there.
        EXPECT_TRUE(Has(ReadFileBytes(command.out),
                        "limitfilename:CISPR32A-CE\r\nlimitfreq:0.150 limitlev:79.000\r\n"));
    }
    EXPECT_EQ(f.Settings(), settings);
}

TEST(LimitOption, AStandardThatIsNotThereWritesNothing) {
    LimitFolder f;
    // A name has to match a listed standard exactly. Besides an unknown one, these are refused:
    // other letter case, a path that would lead to an existing file, and the name with its
    // extension.
    for (const char* name :
         {"NOSUCH", "cispr32a-ce", "../sysdata/CISPR32A-CE", "CISPR32A-CE.lmt"}) {
        SCOPED_TRACE(name);
        FileCommand command;
        command.file = SamplePath("sample.bsa");
        command.limit = name;
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        EXPECT_EQ(RunInfo(command, f.folder, params, store, out, err), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_TRUE(Has(err.str(), name)) << err.str();
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str(); // one line
        // Both kinds of output are tried, since either could create its file before it finds out
        // about the standard. Inside this loop `out` is the file name and hides the stream above.
        for (const char* out : {"x.bsa", "x.csv"}) {
            command.out = f.dir.File(out);
            std::ostringstream errors;
            const int status = std::string_view(out).ends_with(".csv")
                                   ? RunCsvExport(command, f.folder, params, store, errors)
                                   : RunConvert(command, f.folder, params, store, errors);
            EXPECT_EQ(status, 1);
            EXPECT_FALSE(FileExists(command.out));
        }
    }
}

// A limit standard that cannot be read is one line that names it and says why. One that
// --limit names and the settings list but whose file is not there fails the command with
// status 1; the one the settings choose (unless --limit puts another in force for the
// command) does not stop it, as it does not stop the window. Nothing is shown as a
// message box and the settings are not written.
TEST(LimitOption, AStandardThatCannotBeReadIsOneLine) {
    LimitFolder f;
    // Listed as "Twice" (both extensions are taken off), read from Twice.lmt: not there.
    WriteFileBytes(SysdataPath(f.folder, "Twice.lmt.lmt"), "id=0 freq=1 level=50\n");
    // Taken from the C library and not spelled out, so the comparison holds whatever words the
    // system has for this error.
    const std::string gone = std::strerror(ENOENT);
    // The rows set the settings' choice against the option. A missing "Gone" is reported yet the
    // command succeeds; the same "Gone" with a readable --limit gives no line, as it is not in
    // force; only the failing --limit ends in status 1.
    const struct {
        const char* chosen; // the settings' standard
        std::optional<std::string> limit;
        int status;
        std::string line;
    } cases[] = {
        {"CISPR32B-CE", "Twice", 1, "ravur: cannot read limit standard Twice: " + gone + "\n"},
        {"Gone", std::nullopt, 0, "ravur: cannot read limit standard Gone: " + gone + "\n"},
        {"../Gone", std::nullopt, 0,
         "ravur: cannot read limit standard ../Gone: no file may have this name\n"},
        {"Gone", "CISPR32A-CE", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " " + c.limit.value_or("-"));
        MeasurementParams chosen{};
        DataStore scratch;
        applyDefaults(chosen, scratch.testHeader);
        SetTextField(chosen.limitName, c.chosen);
        saveParamFile(chosen, f.folder);
        // Read after this round's save, so that the comparison at the end covers the commands and
        // not the test's own writing.
        const std::string settings = f.Settings();
        MessageRecorder messages;
        FileCommand command;
        command.file = SamplePath("sample.bsa");
        command.limit = c.limit;
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        EXPECT_EQ(RunInfo(command, f.folder, params, store, out, err), c.status);
        EXPECT_EQ(err.str(), c.line);
        // Summary and status go together: a warning about the settings' standard still comes with
        // a full summary, a failure with none.
        EXPECT_EQ(out.str().empty(), c.status != 0);
        command.out = f.dir.File("x.bsa");
        // A stream of its own, so the conversion has to give the same single line again and not
        // merely leave the first one standing.
        std::ostringstream errors;
        EXPECT_EQ(RunConvert(command, f.folder, params, store, errors), c.status);
        EXPECT_EQ(errors.str(), c.line);
        EXPECT_EQ(FileExists(command.out), c.status == 0);
        // The name is used again in the next round, where a file left over would answer the
        // existence check. In the failing round there is nothing to remove and the call does
        // nothing.
        std::remove(command.out.c_str());
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(f.Settings(), settings);
    }
}

// Opens one file with a new folder and new records and gives back the summary, so two calls cannot
// influence each other.
std::string Info(const std::string& file, std::optional<int> peaks = std::nullopt) {
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    std::ostringstream out, err;
    std::optional<PeakSearchSettings> search;
    // The search is passed on only when a count is given; its other settings stay at their
    // defaults.
    if (peaks) {
        search.emplace();
        search->count = *peaks;
    }
    EXPECT_EQ(RunInfo(file, dir.path(), params, store, out, err, search), 0) << err.str();
    return out.str();
}

TEST(InfoCommand, SaysThatLevelsInDbmAreShownInDbuv) {
    TempDir dir;
    // The unit stands in the column heading. With the 107 dB of the expected line, -60 dBm is
    // shown as 47 dBµV.
    WriteFileBytes(dir.File("p.csv"), "Frequency [MHz],Peak [dBm]\n1,-60\n2,-61\n");
    const std::string info = Info(dir.File("p.csv"));
    EXPECT_TRUE(Has(info, "level unit: dBm, shown in dBµV (+107 dB)\n")) << info;
}

TEST(InfoCommand, NamesWhatAnImportFoundAndCouldNotShow) {
    const std::string info = Info(FixturePath("realdata/test_2.DAT"));
    // The lines are matched as one piece, so their order counts too. The quasi-peak trace is named
    // as unused and not silently left out.
    EXPECT_TRUE(Has(
        info, "file kind: 2 (trace export)\nimport: semicolon trace export\nfrequency unit: Hz\n"
              "level unit: dBµV\n"
              "unused: TRACE 4 QUASI PEAK\nscan points: 13268\naverage points: 13268\n"))
        << info;
    EXPECT_TRUE(Has(info, "verdict: none\nverdict reason: no limit chosen\n")) << info;
    EXPECT_TRUE(Has(info, "worst QP: none\nworst AV: none\n")) << info;
    TempDir dir;
    // The level in the middle row is no number. That row is counted as skipped, while the rows
    // around it still make a measurement.
    WriteFileBytes(dir.File("broken.csv"), "Frequency,Peak\n1,40\n2,x\n3,41\n");
    EXPECT_TRUE(Has(Info(dir.File("broken.csv")), "skipped rows: 1\n"));
    // Receiver text files count the trace lines that are no measurement alike.
    WriteFileBytes(dir.File("nan.bsa"), "freq:1 lev:40\nfreq:2 lev:nan\navfreq:inf avlev:1\n");
    // Two of the three trace lines are no measurement, one for its level and one for its infinite
    // frequency, which leaves one scan point.
    const std::string text = Info(dir.File("nan.bsa"));
    EXPECT_TRUE(Has(text, "file kind: 2 (receiver text)\nskipped rows: 2\nscan points: 1\n"))
        << text;
}

// An export that holds nothing to show: one line with its reason, never an empty graph.
TEST(InfoCommand, AnExportWithoutAPointSaysWhy) {
    TempDir dir;
    // Two numeric columns but none of frequencies: the reader must not take the first column for
    // one.
    WriteFileBytes(dir.File("levels.csv"), "Peak,Average\n40,30\n41,31\n");
    WriteFileBytes(dir.File("rms.dat"), "Type;x;\r\nTRACE 1:\r\nDetector;SPECIAL;\r\nValues;1;\r\n"
                                        "150000;30;\r\n");
    const struct Case {
        const char* name;
        const char* reason;
    } cases[] = {{"levels.csv", "no column of frequencies"},
                 {"rms.dat", "TRACE 1 SPECIAL: detector \"SPECIAL\" unknown"}};
    for (const Case& c : cases) {
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        EXPECT_EQ(RunInfo(dir.File(c.name), dir.path(), params, store, out, err), 1) << c.name;
        EXPECT_EQ(out.str(), "");
        // The whole line is compared: path, then reason. In the second case the reason names the
        // trace and its detector, so the user can find the place in the file.
        EXPECT_EQ(err.str(), "ravur: cannot open " + dir.File(c.name) + ": " + c.reason + "\n");
    }
}

TEST(InfoCommand, TellsTheFrequencyUnitAndWhetherItWasAssumed) {
    TempDir dir;
    // The same span from 0.15 to 30 MHz in three units. Without a unit in the heading the size of
    // the numbers decides, and the summary marks the unit as assumed.
    WriteFileBytes(dir.File("hz.csv"), "Frequency,Peak\n150000,40\n30000000,41\n");
    WriteFileBytes(dir.File("mhz.csv"), "Frequency,Peak\n0.15,40\n30,41\n");
    WriteFileBytes(dir.File("khz.csv"), "Frequency [kHz],Peak\n150,40\n30000,41\n");
    EXPECT_TRUE(Has(Info(dir.File("hz.csv")), "frequency unit: Hz (assumed)\n"));
    EXPECT_TRUE(Has(Info(dir.File("mhz.csv")), "frequency unit: MHz (assumed)\n"));
    // The next line of the summary is part of the match, so an "(assumed)" after the stated unit
    // would make it fail.
    EXPECT_TRUE(Has(Info(dir.File("khz.csv")), "frequency unit: kHz\nscan points: 2\n"));
    // Shows that the assumed unit is also applied: 30000000 Hz comes out as 30.000 MHz.
    EXPECT_TRUE(Has(Info(dir.File("hz.csv")), "last frequency: 30.000\n"));
}

// --convert writes what it opened as a receiver text file, through the document's own
// save, and opening that gives the same (ranges to the format's three decimals).
TEST(ConvertCommand, AnExportConvertedAndOpenedAgain) {
    for (const char* name : {"realdata/250128_OBC758_1_OP1_HVneg.TXT", "realdata/test_2.DAT"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        MeasurementParams params{};
        DataStore store;
        std::ostringstream err;
        FileCommand command = OutAndFile(dir.File("out.bsa"), FixturePath(name));
        ASSERT_EQ(RunConvert(command, dir.path(), params, store, err), 0) << err.str();
        const std::string saved = ReadFileBytes(dir.File("out.bsa"));
        // The header fields are written even when they are empty, in a fixed order.
        EXPECT_TRUE(
            saved.starts_with("operator:\r\ntestorgan:\r\neut:\r\ntestplace:\r\ntesttime:"));

        MeasurementParams back{};
        DataStore again;
        OpenResult opened;
        FileCommand reopen = OutAndFile("", dir.File("out.bsa"));
        // Opens as the commands do but prints nothing, so the records themselves can be compared.
        // It must succeed before anything of `back` or `again` is read.
        ASSERT_TRUE(OpenForCommand(reopen, dir.path(), back, again, opened, err));
        EXPECT_EQ(again.scanTrace.Size(), store.scanTrace.Size());
        EXPECT_EQ(again.avTrace.Size(), store.avTrace.Size());
        // Half a unit of the third decimal, the most that writing with three decimals can shift a
        // value.
        EXPECT_NEAR(back.startFreq, params.startFreq, 5e-4);
        EXPECT_NEAR(back.stopFreq, params.stopFreq, 5e-4);
        EXPECT_NEAR(back.freqStep, params.freqStep, 5e-4);
        EXPECT_EQ(std::string(GetTextField(again.testHeader.testtime)),
                  std::string(GetTextField(store.testHeader.testtime)));
        EXPECT_EQ(again.testHeader.detector, store.testHeader.detector);
        // A sample of the trace is enough for the levels: of the 13268 points in test_2.DAT, steps
        // of 997 compare 14. The sizes were compared first, which keeps the index within both
        // traces when they agree.
        for (std::size_t i = 0; i < store.scanTrace.Size(); i += 997)
            EXPECT_NEAR(again.scanTrace[i].level, store.scanTrace[i].level, 1e-4);
    }

    // A file that cannot be written is one line with the reason.
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    std::ostringstream err;
    // The folders on the way to the output do not exist and the command is not expected to make
    // them.
    FileCommand command = OutAndFile(dir.File("no/such/folder/out.bsa"), SamplePath("sample.bsa"));
    EXPECT_EQ(RunConvert(command, dir.path(), params, store, err), 1);
    EXPECT_TRUE(Has(err.str(), "No such file or directory\n")) << err.str();
}

// Whatever a file holds, its export ends: a frequency that is not a number is no point.
TEST(ExportCommand, CsvOfAFileWithAFrequencyThatIsNoNumberEnds) {
    ::alarm(20); // an export that never ends would fill the disk; this is no timing
    // Without a handler the alarm's signal ends the test program. The call with 0 after the export
    // takes the alarm back, so that it does not strike a later test.
    TempDir dir;
    // The bad row stands between two good ones, so the export has to get past it and not merely
    // stop there.
    WriteFileBytes(dir.File("nan.csv"), "Frequency,Peak,Average\n1,10,3\nnan,5,4\n2,6,7\n");
    MeasurementParams params{};
    DataStore store;
    std::ostringstream err;
    FileCommand command = OutAndFile(dir.File("out.csv"), dir.File("nan.csv"));
    ASSERT_EQ(RunCsvExport(command, dir.path(), params, store, err), 0) << err.str();
    ::alarm(0);
    const std::string csv = ReadFileBytes(dir.File("out.csv"));
    // The blank line directly after "2,6,7" closes the traces, so the match also shows that no row
    // was written for the frequency without a number.
    EXPECT_TRUE(csv.starts_with("frequency (MHz),main level,average level\n1,10,3\n2,6,7\n\n"))
        << csv;
}

TEST(ExportCommand, CsvOfTheTracesAndTheFinalTestRows) {
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    std::ostringstream err;
    FileCommand command = OutAndFile(dir.File("out.csv"), SamplePath("sample.bsa"));
    ASSERT_EQ(RunCsvExport(command, dir.path(), params, store, err), 0) << err.str();
    const std::string csv = ReadFileBytes(dir.File("out.csv"));
    EXPECT_TRUE(csv.starts_with("frequency (MHz),main level,average level\n0.15,"))
        << csv.substr(0, 80);
    EXPECT_TRUE(Has(csv, "\n\nlist,index,frequency (MHz),level,limit,margin\n"
                         "QP,0,0.200,58.450,63.611,-5.161\n"));
    // The reason contains a comma and is therefore put in quotes, which keeps it in one CSV field.
    EXPECT_TRUE(csv.ends_with("AV,5,15.115,30.350,50.000,-19.650\nverdict,FAIL\n"
                              "reason,\"worst margin +1.439 dB at 0.330 MHz, AV\"\n"));
    // One row a frequency: the sample's traces share theirs.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 5970 + 1 + 1 + 12 + 2);
}

// --peaks fills the final-test lists from the traces, against the limit in force,
// before the summary: the critical frequencies with their margins.
TEST(InfoCommand, PeaksFromTheScanReplaceTheFinalTests) {
    // The count holds for each detector's list. The rows are numbered from 0, so four peaks end at
    // "QP 3", while the sample's own QP list goes on to 5.
    const std::string info = Info(SamplePath("sample.bsa"), 4);
    EXPECT_TRUE(Has(info, "final-test QP rows: 4\nfinal-test AV rows: 4\n")) << info;
    EXPECT_TRUE(Has(info, "\nQP 3 ")) << info;
    EXPECT_FALSE(Has(info, "\nQP 4 ")) << info;
    EXPECT_TRUE(Has(info, "\nAV 3 ")) << info;
    // The sample has rows of its own, so the summary must differ from the one without a search.
    EXPECT_NE(info, Info(SamplePath("sample.bsa")));
}

// The search options in any order beside the file, for each command that takes them;
// each one left out keeps its default.
TEST(CommandLine, TheSearchOptionsTuneThePeakSearch) {
    struct Case {
        std::vector<std::string> args;
        int count;
        double excursion, separation;
    } cases[] = {
        {{"ravur", "--info", "--peaks", "4", "f.bsa"}, 4, 6, 0.02},
        {{"ravur", "--info", "--excursion", "10.5", "f.bsa", "--peaks", "4"}, 4, 10.5, 0.02},
        {{"ravur", "--convert", "o.bsa", "--separation", "0", "--peaks", "1", "f.bsa"}, 1, 6, 0},
        {{"ravur", "--export", "o.pdf", "f.bsa", "--separation", "1", "--excursion", "0", "--peaks",
          "100"},
         100,
         0,
         1},
    };
    for (auto& c : cases) {
        std::vector<char*> argv;
        for (auto& a : c.args)
            argv.push_back(a.data());
        std::ostringstream err;
        // The third argument tells whether the command has an output before its file, which holds
        // for --convert and --export but not for --info.
        const auto command = ParseFileCommand(static_cast<int>(argv.size()), argv.data(),
                                              c.args[1] != "--info", err);
        ASSERT_TRUE(command && command->peaks) << err.str();
        EXPECT_EQ(command->file, "f.bsa");
        EXPECT_EQ(command->peaks->count, c.count);
        // Exact comparison is right for these doubles: 10.5, 6, 0 and 1 have exact binary forms,
        // and 0.02 is the untouched default, not a computed value.
        EXPECT_EQ(command->peaks->excursion, c.excursion);
        EXPECT_EQ(command->peaks->separation, c.separation);
        // None of the options given here sets this one, so it has to keep its default whatever
        // else is tuned.
        EXPECT_EQ(command->peaks->within, PeakSearchSettings{}.within);
    }

    // On the real scan against a flat limit: the defaults find the emissions, a wide
    // separation keeps the peaks far apart, a high excursion only those that stand out.
    TempDir dir;
    // With the same limit of 60 everywhere, the margins follow the levels alone, and the choice of
    // peaks depends on the scan and the two settings under test.
    const std::string folder =
        FolderWhoseSettingsChoose(dir, "id=0 freq=0.15 level=60\nid=1 freq=30 level=60\n");
    auto qpRows = [&](double excursion, double separation) {
        PeakSearchSettings search;
        search.excursion = excursion;
        search.separation = separation;
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        EXPECT_EQ(RunInfo(FixturePath("realdata/250128_OBC758_1_OP1_HVneg.TXT"), folder, params,
                          store, out, err, search),
                  0)
            << err.str();
        std::vector<std::string> rows;
        std::istringstream lines(out.str());
        // Rows are cut after the frequency: in "QP 0 0.168 ..." the frequency starts at position
        // 5, so the next blank ends it. This relies on indexes of one digit. Levels and margins
        // stay out of the comparison.
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("QP "))
                rows.push_back(line.substr(0, line.find(' ', 5)));
        return rows;
    };
    const std::vector<std::string> defaults = qpRows(6, 0.02);
    EXPECT_EQ(defaults.size(), 6u);
    for (const char* emission : {"QP 0 0.168", "QP 4 10.473", "QP 5 17.754"})
        EXPECT_NE(std::find(defaults.begin(), defaults.end(), emission), defaults.end())
            << emission;
    // Each setting is raised alone, with the other at its default. A separation of 0.5 leaves two
    // of the six peaks and an excursion of 30 leaves one; the rows are numbered anew from 0.
    EXPECT_EQ(qpRows(6, 0.5), (std::vector<std::string>{"QP 0 0.168", "QP 1 17.754"}));
    EXPECT_EQ(qpRows(30, 0.02), (std::vector<std::string>{"QP 0 17.754"}));
}

TEST(InitCommand, PreparesAWorkingFolderWithoutOverwritingAFile) {
    TempDir dir;
    const std::string folder = dir.File("work");
    // A plain file that serves further down as the parent of a folder, which cannot be made there.
    WriteFileBytes(dir.File("mine.lmt"), "");
    std::filesystem::create_directories(folder + "/sysdata");
    // A shipped name with contents that were not shipped: this must count as the user's own.
    WriteFileBytes(folder + "/sysdata/CISPR32B-CE.lmt", "limitfilename=mine\n");
    // Strings and not literals, because argv takes pointers to characters that may be changed.
    std::string arg0 = "ravur", arg1 = "--init", arg2 = folder;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine(3, argv, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "kept sysdata/CISPR32B-CE.lmt: changed here, not replaced\n");
    const std::vector<std::string> shipped = FilesIn(std::string(RAVUR_RESOURCES_DIR) + "/sysdata");
    // The folder ends up with the shipped names and no others: the missing ones were added, the
    // kept one was there, and no temporary file remains.
    EXPECT_EQ(FilesIn(folder + "/sysdata"), shipped);
    EXPECT_EQ(ReadFileBytes(folder + "/sysdata/CISPR32B-CE.lmt"), "limitfilename=mine\n");
    EXPECT_EQ(ReadFileBytes(folder + "/sysdata/FCC15B-R3.lmt"),
              ReadFileBytes(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/FCC15B-R3.lmt"));
    // Again: nothing changes, nothing fails.
    EXPECT_EQ(RunCommandLine(3, argv, out, err), 0);

    // A folder that cannot be made is one line and status 1.
    std::string bad = dir.File("mine.lmt") + "/work";
    char* badArgv[] = {arg0.data(), arg1.data(), bad.data()};
    std::ostringstream err2;
    // The parent in this path is a regular file, so making the folder fails even for root, whom
    // missing permissions would not stop.
    EXPECT_EQ(RunCommandLine(3, badArgv, out, err2), 1);
    const std::string said = err2.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// A sysdata that is a link is followed only as a save follows one: a link another user
// planted (in a folder open to them) is refused and the folder it points to stays
// empty; one of the user's own is followed.
TEST(InitCommand, RefusesASysdataLinkAnotherUserPlanted) {
    // Giving a link to another owner takes root's rights, so the cases cannot be set up without
    // them.
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users can only be made as root";
    constexpr uid_t kNobody = 65534, kAnotherUser = 1;
    // `linkOwner` is who owns the link and `asRoot` who prepares the folder. Root gets no
    // exception: a link of the ordinary user is refused to root just as a stranger's is to the
    // ordinary user.
    struct Case {
        const char* name;
        uid_t linkOwner;
        bool asRoot;
        bool followed;
    } cases[] = {
        {"the ordinary user's link, root preparing", kNobody, true, false},
        {"another user's link", kAnotherUser, false, false},
        {"the user's own link", kNobody, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The ordinary user has to get into the test's folder, or the preparation would fail on
        // permissions before it met the link.
        dir.OpenToEveryone();
        const std::string folder = dir.File("work");
        const std::string elsewhere = dir.File("elsewhere");
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        // mkdir's mode is cut down by the umask, so the full rights need a chmod of their own. The
        // same goes for the other folder.
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
        const std::string link = folder + "/sysdata";
        ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
        // Changes the owner of the link itself; chown would follow it and change the folder it
        // points to.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const auto prepare = [&] {
            std::vector<std::string> said;
            std::string error;
            const bool prepared = InitWorkingFolder(folder, said, error);
            // For a refused link a failure alone does not count: the error has to mention the
            // link, or any other failure, such as a lacking permission, would pass as the refusal.
            return c.followed ? prepared : !prepared && error.find("link") != std::string::npos;
        };
        EXPECT_TRUE(c.asRoot ? prepare() : AsOrdinaryUser(prepare));
        if (c.followed) {
            // Following the link means that the standards land in the folder it points to.
            EXPECT_EQ(FilesIn(elsewhere), FilesIn(std::string(RAVUR_RESOURCES_DIR) + "/sysdata"));
        } else {
            EXPECT_TRUE(FilesIn(elsewhere).empty());
        }
    }
}

// A folder prepared by an earlier version gets the present standards where it still
// holds them as they were shipped; a standard the user changed (or put a link in place
// of) is kept and named, the user's own tables are not touched.
TEST(InitCommand, BringsStandardsShippedBeforeUpToDateAndKeepsTheUsersOwn) {
    TempDir dir;
    const std::string folder = dir.File("work");
    const std::string sysdata = folder + "/sysdata/";
    const std::string shipped = std::string(RAVUR_RESOURCES_DIR) + "/sysdata/";
    std::filesystem::create_directories(sysdata);
    // Two files exactly as the first release shipped them.
    WriteFileBytes(sysdata + "CISPR32B-CE.lmt", "limitfilename=CISPR32B-CE\r\n"
                                                "id=0 freq=0.150 level=66.000\r\n"
                                                "id=1 freq=0.150 level=56.000\r\n"
                                                "id=2 freq=0.500 level=56.000\r\n"
                                                "id=3 freq=5.000 level=60.000\r\n"
                                                "id=4 freq=30.000 level=60.000\r\n"
                                                "id=5 freq=0.150 level=56.000\r\n"
                                                "id=6 freq=0.150 level=46.000\r\n"
                                                "id=7 freq=0.500 level=46.000\r\n"
                                                "id=8 freq=5.000 level=50.000\r\n"
                                                "id=9 freq=30.000 level=50.000\r\n");
    // The same shipped text is used three times: as a plain file that is updated, behind a link,
    // and under a name of the user's own. Only the first may change.
    const std::string r10 = "limitfilename=CISPR32B-R10\r\n"
                            "id=0 freq=30.000 level=30.000\r\n"
                            "id=1 freq=230.000 level=37.000\r\n"
                            "id=2 freq=1000.000 level=37.000\r\n";
    // Its mode is changed to 0640 next, so that the check further down can tell whether the update
    // kept the mode.
    WriteFileBytes(sysdata + "CISPR32B-R10.lmt", r10);
    ::chmod((sysdata + "CISPR32B-R10.lmt").c_str(), 0640);
    // The first release's class A 3 m file with the user's own level.
    const std::string edited = "limitfilename=CISPR32A-R3\r\n"
                               "id=0 freq=30.000 level=52.000\r\n"
                               "id=1 freq=230.000 level=57.000\r\n"
                               "id=2 freq=1000.000 level=57.000\r\n";
    WriteFileBytes(sysdata + "CISPR32A-R3.lmt", edited);
    // A link to a file elsewhere that still holds a shipped version.
    WriteFileBytes(dir.File("shared-R10.lmt"), r10);
    // The contents alone would call for an update. That the entry is a link is what makes it count
    // as the user's.
    std::filesystem::create_symlink(dir.File("shared-R10.lmt"), sysdata + "CISPR32A-R10.lmt");
    // The present version, and the user's own tables.
    WriteFileBytes(sysdata + "CISPR32B-R3.lmt", ReadFileBytes(shipped + "CISPR32B-R3.lmt"));
    // Shipped contents under a name that is not shipped: the contents do not make a file a
    // standard, so it is left alone and not mentioned.
    WriteFileBytes(sysdata + "Mine.lmt", r10);
    WriteFileBytes(sysdata + "Lisn.tdr", "id=0 freq=0.15 level=0.5\r\n");

    std::string arg0 = "ravur", arg1 = "--init", arg2 = folder;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine(3, argv, out, err), 0) << err.str();
    // Kept and updated files are listed together by name, compared as text, which puts R10 before
    // R3. Files that were added, already current or the user's own get no line.
    EXPECT_EQ(out.str(), "kept sysdata/CISPR32A-R10.lmt: changed here, not replaced\n"
                         "kept sysdata/CISPR32A-R3.lmt: changed here, not replaced\n"
                         "updated sysdata/CISPR32B-CE.lmt\n"
                         "updated sysdata/CISPR32B-R10.lmt\n");
    EXPECT_EQ(err.str(), "");
    // Covers the three ways to the present version: two files updated, one that was current
    // before, and two that were missing and have been added.
    for (const char* name : {"CISPR32B-CE.lmt", "CISPR32B-R10.lmt", "CISPR32B-R3.lmt",
                             "CISPR11B-CE.lmt", "FCC15B-R3.lmt"})
        EXPECT_EQ(ReadFileBytes(sysdata + name), ReadFileBytes(shipped + name)) << name;
    struct stat st {};
    ASSERT_EQ(::stat((sysdata + "CISPR32B-R10.lmt").c_str(), &st), 0);
    // The mask removes the file type from the mode, leaving the permission bits to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(sysdata + "CISPR32A-R3.lmt"), edited);
    EXPECT_TRUE(std::filesystem::is_symlink(sysdata + "CISPR32A-R10.lmt"));
    // The link surviving is not enough: a write through it would have changed this shared file.
    EXPECT_EQ(ReadFileBytes(dir.File("shared-R10.lmt")), r10);
    EXPECT_EQ(ReadFileBytes(sysdata + "Mine.lmt"), r10);
    EXPECT_EQ(ReadFileBytes(sysdata + "Lisn.tdr"), "id=0 freq=0.15 level=0.5\r\n");
    std::vector<std::string> expected = FilesIn(shipped);
    // Appended at the end and sorted afterwards, because the folder's listing comes in order of
    // name.
    expected.insert(expected.end(), {"Lisn.tdr", "Mine.lmt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(sysdata), expected);

    // Again: only the kept files are named.
    std::ostringstream again;
    // The files updated in the first run now match the shipped ones and drop out of the output. A
    // new stream is used because `out` still holds the first run's lines.
    ASSERT_EQ(RunCommandLine(3, argv, again, err), 0) << err.str();
    EXPECT_EQ(again.str(), "kept sysdata/CISPR32A-R10.lmt: changed here, not replaced\n"
                           "kept sysdata/CISPR32A-R3.lmt: changed here, not replaced\n");
}

// An output stream whose writes fail as on a full disk, without a file of the
// machine's: every write is refused with ENOSPC.
class FullOutput final : public std::ostream {
  public:
    FullOutput() : std::ostream(&buffer_) {}

  private:
    struct Refusing final : std::streambuf {
        // Takes single characters, while xsputn below takes blocks. Both have to refuse, or a part
        // of the output would seem to succeed. The end-of-file result makes the stream bad, and
        // errno holds the reason that the command reports.
        int_type overflow(int_type) override {
            errno = ENOSPC;
            return traits_type::eof();
        }
        std::streamsize xsputn(const char*, std::streamsize) override {
            errno = ENOSPC;
            // Zero characters taken is less than was asked for, which the stream treats as a
            // failed write.
            return 0;
        }
    } buffer_;
};

TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure) {
    GlobalRecords records;
    TempDir dir;
    std::string sample = SamplePath("sample.bsa");
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"ravur", "--info", sample}},
        {{"ravur", "--help"}},
        {{"ravur", "--version"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<char*> argv;
        for (auto& a : c.args)
            argv.push_back(a.data());
        // New in each round, since a stream that has failed stays in that state.
        FullOutput out;
        std::ostringstream err;
        EXPECT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err), 1);
        // The reason is the system's own text for ENOSPC, so errno has to survive from the refused
        // write to the message.
        EXPECT_NE(err.str().find(std::strerror(ENOSPC)), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str(); // one line
    }

    MeasurementParams params{};
    DataStore store;
    FullOutput out;
    std::ostringstream err;
    // Called without RunCommandLine around it: the command itself has to notice the failed output
    // and return 1.
    EXPECT_EQ(RunInfo(sample, dir.path(), params, store, out, err), 1);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos) << err.str();
}

// The commands that read a measurement read the settings and write nothing into the
// working folder: not a missing param.bin, not a short one, and nothing through a
// param.bin that is a link to a file elsewhere.
TEST(ReadOnlyCommands, NeverWriteTheSettingsFile) {
    // Each state could tempt a command to write: a missing file to be created, a short one to be
    // completed, and a link to be written through into a file elsewhere.
    enum class Settings { Missing, Short, LinkToAnotherFile };
    for (Settings settings : {Settings::Missing, Settings::Short, Settings::LinkToAnotherFile}) {
        for (const std::string command : {"--info", "--export", "--convert"}) {
            SCOPED_TRACE(command + " with settings " + std::to_string(static_cast<int>(settings)));
            TempDir dir;
            const std::string folder = dir.MakeWorkingFolder();
            const std::string paramBin = folder + "/sysdata/param.bin";
            const std::string other = dir.File("other.bin");
            // Contents that are no settings, so a write through the link would be seen when the
            // bytes are compared.
            WriteFileBytes(other, "another file");
            if (settings == Settings::Short) {
                WriteFileBytes(paramBin, std::string(10, '\0'));
            } else if (settings == Settings::LinkToAnotherFile) {
                ASSERT_EQ(::symlink(other.c_str(), paramBin.c_str()), 0);
            }
            // Listed after the state is set up. A param.bin that was created, or a temporary left
            // behind, would show as a difference in the names.
            const std::vector<std::string> before = FilesIn(folder + "/sysdata");

            MessageRecorder messages;
            MeasurementParams params{};
            DataStore store;
            std::ostringstream out, err;
            FileCommand c;
            c.file = SamplePath("sample.bsa");
            int status = -1;
            if (command == "--info") {
                status = RunInfo(c, folder, params, store, out, err);
                EXPECT_NE(out.str().find("scan points: 5970\n"), std::string::npos);
            } else if (command == "--export") {
                // The output goes beside the working folder's sysdata and not into it, so the
                // listing before and after can be compared whole.
                c.out = dir.File("out.csv");
                status = RunCsvExport(c, folder, params, store, err);
            } else {
                c.out = dir.File("out.bsa");
                status = RunConvert(c, folder, params, store, err);
            }
            EXPECT_EQ(status, 0) << err.str();
            EXPECT_EQ(err.str(), "");
            EXPECT_TRUE(messages.texts.empty());
            // The names show that nothing was added or removed; changed contents are caught by the
            // byte comparisons below.
            EXPECT_EQ(FilesIn(folder + "/sysdata"), before);
            EXPECT_EQ(ReadFileBytes(other), "another file");
            if (settings == Settings::Short) {
                EXPECT_EQ(ReadFileBytes(paramBin), std::string(10, '\0'));
            }
        }
    }
}

// Runs `body` in a child process whose working folder has been removed, and returns
// whether it succeeded. As root the child is shut in `root` first, so that what the
// program would make of the folder's "/sysdata" lands where the test can see it.
bool InAFolderThatIsGone(const std::string& root, const std::function<bool()>& body) {
    return InAChild([&] {
        // Only root may call chroot. For an ordinary user the child sees the machine's real root,
        // which the caller checks separately.
        const bool shut = ::geteuid() == 0;
        // chroot does not move the working folder, so without the chdir the child would still
        // stand outside its new root.
        if (shut && (::chroot(root.c_str()) != 0 || ::chdir("/") != 0))
            return false;
        const std::string gone = shut ? "/gone" : root + "/gone";
        // The order matters: the folder has to be entered before it is removed. The process then
        // stands in a folder without a name, and asking for its path fails.
        if (::mkdir(gone.c_str(), 0700) != 0 || ::chdir(gone.c_str()) != 0 ||
            ::rmdir(gone.c_str()) != 0)
            return false;
        return body();
    });
}

TEST(WorkingFolder, AFolderThatIsGoneHasNoSettingsFile) {
    // What the program would take for the folder's settings, if it took "" for the
    // folder: "/sysdata/param.bin", which the child sees in the test's folder.
    TempDir dir;
    // Becomes the child's "/" under root, so its sysdata is what a path built from an empty folder
    // name, "" + "/sysdata", would reach.
    const std::string root = dir.MakeWorkingFolder();
    MeasurementParams other{};
    DataStore scratch;
    applyDefaults(other, scratch.testHeader);
    // A mark that can be recognised: if the start-up in the child finds this text in eut, it has
    // read the wrong settings.
    SetTextField(other.eut, "Other");
    saveParamFile(other, root);
    const std::string otherFile = ReadFileBytes(root + "/sysdata/param.bin");
    // Noted beforehand, so that the last check can tell a folder the test caused from one the
    // machine already had.
    const bool rootHadSysdata = FileExists("/sysdata");
    WriteFileBytes(dir.File("m.bsa"), "freq:1 lev:2\n");

    EXPECT_TRUE(InAFolderThatIsGone(root, [&] {
        GlobalRecords records;
        // With the working folder removed this gives an empty string, which the returned condition
        // also checks.
        const std::string folder = CurrentDirectory();
        MeasurementParams params{};
        DataStore store;
        // The start-up and the close of the window, and the command line.
        RunSettingsStartUp(params, store, folder);
        const bool readNothing = GetTextField(params.eut).empty();
        SetTextField(params.eut, "Gone");
        // A save with an empty folder name must write nowhere. Had it gone to "/sysdata", the file
        // read earlier would now hold "Gone".
        saveParamFile(params, folder);
        // Under root the test's folder is the child's root, so the file is /m.bsa there; otherwise
        // its full path still holds.
        std::string info = "--info", file = ::geteuid() == 0 ? "/m.bsa" : dir.File("m.bsa");
        char name[] = "ravur";
        char* argv[] = {name, info.data(), file.data()};
        std::ostringstream out, err;
        // The child hands back a single truth value, so all conditions are joined here. The
        // command line still has to open a file named by an absolute path.
        return folder.empty() && readNothing && RunCommandLine(3, argv, out, err) == 0 &&
               out.str().find("scan points: 1\n") != std::string::npos;
    }));
    // Nothing was written for the folder: the other settings as they were, no temporary.
    EXPECT_TRUE(ReadFileBytes(root + "/sysdata/param.bin") == otherFile)
        << "the settings of \"/sysdata\" were written";
    EXPECT_EQ(FilesIn(root + "/sysdata"), std::vector<std::string>{"param.bin"});
    // The child's own folder "gone" is not in the list either: it was made here and removed before
    // the body ran.
    EXPECT_EQ(FilesIn(root), (std::vector<std::string>{"m.bsa", "sysdata"}));
    EXPECT_EQ(FileExists("/sysdata"), rootHadSysdata);
}

// What the records drop on purpose is told: points whose frequency is in single
// precision that of another point. Final-test rows are never dropped, however many a
// list has. A file that drops nothing says nothing of it.
TEST(InfoCommand, TellsWhatTheRecordsDropped) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    // Near 1 single precision steps by about 0.00000012, so 1.00000001 and 1.00000002 both become
    // 1. One scan point and one average point go, which makes the 2 of the message and leaves 2
    // scan points and 1 average point.
    std::string text = "freq:1.0 lev:20\nfreq:1.00000001 lev:21\nfreq:2 lev:22\n"
                       "avfreq:1.0 avlev:10\navfreq:1.00000002 avlev:11\n";
    // More than a hundred rows, at 1 to 103 MHz, so a fixed limit of that size on the list would
    // show.
    for (int i = 0; i < 103; ++i)
        text += "tablefreq:" + std::to_string(1 + i) + " tablelev:30\n";
    text += "tablefreqav:1 tablelevav:20\n";
    WriteFileBytes(dir.File("m.bsa"), text);
    for (const std::string& file : {dir.File("m.bsa"), SamplePath("sample.bsa")}) {
        SCOPED_TRACE(file);
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        ASSERT_EQ(RunInfo(file, folder, params, store, out, err), 0) << err.str();
        const std::string info = out.str();
        EXPECT_EQ(info.find("rows dropped"), std::string::npos) << info;
        // The sample stops here: it drops nothing, so the word must not appear at all, and the
        // counts below belong to the other file.
        if (file != dir.File("m.bsa")) {
            EXPECT_EQ(info.find("dropped"), std::string::npos) << info;
            continue;
        }
        EXPECT_NE(info.find("final-test QP rows: 103\n"), std::string::npos) << info;
        // Row 102 is the last of 103, and the AV list follows it directly. Without a limit a row
        // ends after its level.
        EXPECT_NE(info.find("\nQP 102 103.000 30.000\nAV 0 1.000 20.000\n"), std::string::npos)
            << info;
        EXPECT_NE(info.find("points dropped: 2 of a frequency equal in single precision to "
                            "another's (the later level kept)\n"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("scan points: 2\naverage points: 1\n"), std::string::npos) << info;
    }
}

// The peak search of the command line was asked for: it replaces the file's final tests
// without a question, and --info says how many rows of the file it replaced.
TEST(InfoCommand, SaysThatThePeakSearchReplacedTheFilesFinalTests) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    MessageRecorder messages;
    messages.answer = false; // a question would keep the rows: none may be asked
    // The command must behave alike with and without rows to replace; the two rounds differ only
    // in the line that tells of it.
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "the sample's rows" : "a file without final tests");
        std::string path = SamplePath("sample.bsa");
        if (!fromFile) {
            path = dir.File("plain.bsa");
            WriteFileBytes(path, "freq:0.2 lev:50\nfreq:0.3 lev:40\nfreq:0.4 lev:55\n");
        }
        MeasurementParams params{};
        DataStore store;
        std::ostringstream out, err;
        PeakSearchSettings search;
        search.count = 2;
        ASSERT_EQ(RunInfo(path, folder, params, store, out, err, search), 0) << err.str();
        // Set in both rounds: the flag says where the present rows came from, not whether others
        // had to give way.
        EXPECT_TRUE(store.finalTestsFromPeaks);
        const std::size_t at = out.str().find("final tests: replaced");
        if (fromFile) {
            // The 12 are the sample's 6 QP and 6 AV rows, that is, the rows that went, not the at
            // most 2 per list that the search put in.
            EXPECT_NE(out.str().find("final tests: replaced 12 rows of the file by the peak "
                                     "search\n"),
                      std::string::npos)
                << out.str();
        } else {
            EXPECT_EQ(at, std::string::npos) << out.str();
        }
    }
    EXPECT_TRUE(messages.questions.empty());
}

// Memory that runs out while a file is read is a message, not an abort: the command
// line says so in one line and ends with status 1, and the window's open puts back the
// measurement shown before. Under a real limit on the address space, in a child.
TEST(OutOfMemory, IsOneLineOnTheCommandLineAndKeepsTheDataShown) {
#ifdef RAVUR_SANITIZE_BUILD
    GTEST_SKIP() << "the sanitizers reserve address space beyond any limit a test could set";
#endif
    TempDir dir;
    std::string text;
    char line[48];
    // Lines of 22 to 24 characters, so the file comes to some 23 MB, far more than the 4 MiB the
    // children may add. Steps of 0.0001 with four decimals keep the frequencies distinct as
    // written.
    for (int i = 0; i < 1'000'000; ++i) {
        std::snprintf(line, sizeof line, "freq:%.4f lev:%.2f\n", 0.15 + i * 0.0001, 40.0);
        text += line;
    }
    const std::string big = dir.File("big.bsa");
    WriteFileBytes(big, text);
    // clear alone keeps the string's memory. The next call asks for its release, so that the
    // children do not start out with 23 MB that this text no longer needs.
    text.clear();
    text.shrink_to_fit();

    // The command line: --info and --convert.
    for (std::string command : {"--info", "--convert"}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(InAChild([&] {
            std::string name = "ravur", out = dir.File("out.bsa"), file = big;
            std::vector<char*> argv{name.data(), command.data()};
            if (command == "--convert")
                argv.push_back(out.data());
            argv.push_back(file.data());
            std::ostringstream output, err;
            err << std::string(4096, ' ');
            err.str(std::string());
            // Set as late as possible, with the arguments and streams already built, so that the
            // memory runs out in the command and not in the test's own preparation. 4 << 20 bytes
            // is 4 MiB.
            if (!LimitMemoryToWhatIsUsedAnd(4 << 20))
                return false;
            const int status =
                RunCommandLine(static_cast<int>(argv.size()), argv.data(), output, err);
            const std::string said = err.str();
            // The path and the reason have to stand in the same single line, and the status is the
            // ordinary failure. A child that aborted would not get as far as this result.
            return status == 1 && std::count(said.begin(), said.end(), '\n') == 1 &&
                   said.find(big) != std::string::npos &&
                   said.find("not enough memory") != std::string::npos;
        }));
    }
    // The conversion that failed leaves neither its output nor a temporary file beside the input.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"big.bsa"});

    // The window's open: the sample stays as it was shown.
    EXPECT_TRUE(InAChild([&] {
        MeasurementParams params{};
        DataStore store;
        applyDefaults(params, store.testHeader);
        // The sample is loaded while memory is still free; without it there would be nothing whose
        // survival could be checked.
        if (!OpenMeasurementFileKeepingOnFailure(SamplePath("sample.bsa"), params, store).opened)
            return false;
        // Copies taken before the limit is set, since copying the final tests may itself need
        // memory.
        const MeasurementParams paramsBefore = params;
        const FinalTestTable finalTestsBefore = store.finalTests;
        const std::size_t points = store.scanTrace.Size();
        if (!LimitMemoryToWhatIsUsedAnd(4 << 20))
            return false;
        const OpenResult r = OpenMeasurementFileKeepingOnFailure(big, params, store);
        // The comparison with 5970 rules out that both sizes agree merely because nothing was
        // loaded. The parameters are compared bytewise, and the header flag shows that the
        // sample's header still counts as loaded.
        return !r.opened && r.outOfMemory && store.scanTrace.Size() == points && points == 5970 &&
               std::memcmp(&params, &paramsBefore, sizeof params) == 0 &&
               SameFinalTests(store.finalTests, finalTestsBefore) && store.textHeaderLoaded;
    }));
}

} // namespace
