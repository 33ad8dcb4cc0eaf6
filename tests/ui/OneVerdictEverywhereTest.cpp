// One judgement, whatever shows it: --check, --info, the JSON, the CSV, the PDF report
// and the window's status panel give each file the same verdict, for the files an
// engineer would not sign on a word of the final tests alone.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <QApplication>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/CMainFrame.h"
#include "cli/CommandLine.h"
#include "cli/ExportCommand.h"
#include "cli/WorkingFolder.h"
#include "corrections/CSettingsDialog.h"
#include "graph/CRavurView.h"
#include "panels/CStatusPanel.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "ShellTestSupport.h"

namespace {

// One file's verdict as each of the six outlets words it. A string stays empty when its outlet
// showed no verdict word that Judge recognises, so the comparison in Expect then fails instead of
// passing on a leftover.
struct Outputs {
    int checkStatus = 0;
    std::string check, info, json, csv, pdf, window;
    std::vector<std::string> windowGrounds;
};

class OneVerdictEverywhereTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        std::vector<std::string> said;
        std::string error;
        ASSERT_TRUE(InitWorkingFolder(folder_, said, error)) << error;
        // A LISN of +10 dB over the whole conducted band, as a table of the library for the
        // average trace.
        WriteFileBytes(SysdataPath(folder_, "LISN10.atd"),
                       "limitfilename=LISN10\nid=0 freq=0.009 level=10\nid=1 freq=30 level=10\n");
    }

    // The settings' choice: a limit standard and an AV transducer (the PK/QP one the
    // settings do not keep from one start to the next).
    void Choose(const char* limit, const char* avTransducer = "") {
        // Starts from the defaults on each call, so a limit or transducer from an earlier Choose
        // in the same test does not carry over; scratch only receives the header that
        // applyDefaults fills in.
        MeasurementParams chosen{};
        DataStore scratch;
        applyDefaults(chosen, scratch.testHeader);
        SetTextField(chosen.limitName, limit);
        SetTextField(chosen.avTransducerName, avTransducer);
        saveParamFile(chosen, folder_);
    }

    // Runs the command line in this process and returns its standard output. The arguments are
    // taken by value because argv needs writable characters that live until the call returns.
    std::string Run(std::vector<std::string> args, int* status = nullptr) {
        std::vector<char*> argv;
        static char name[] = "ravur";
        argv.push_back(name);
        // By reference: a.data() must point into the strings held by args, as a copy would die at
        // the end of each pass and leave argv dangling.
        for (std::string& a : args)
            argv.push_back(a.data());
        std::ostringstream out, err;
        const int result = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
        if (status)
            *status = result;
        return out.str();
    }

    // The rest of the first line that begins with key, or an empty string if there is none. The
    // key must follow a newline, so a caller whose key may stand on the very first line puts "\n"
    // before the text.
    static std::string LineOf(const std::string& text, const std::string& key) {
        const std::size_t at = text.find("\n" + key);
        if (at == std::string::npos)
            return {};
        // For "\nverdict: PASS\n" and the key "verdict: ", at is 0, from is 1 + 9 = 10 and the
        // next newline is at 14, which gives the 4 characters of PASS. Without a closing newline
        // the count is huge and substr stops at the end of the text.
        const std::size_t from = at + 1 + key.size();
        return text.substr(from, text.find('\n', from) - from);
    }

    // Gathers the verdict from each outlet in turn, under the settings last saved by Choose. The
    // window comes last, as it works on the global gParams and gStore, while the PDF gets a params
    // and store of its own.
    Outputs Judge(const std::string& file) {
        Outputs o;
        const std::string check = Run({"--check", file}, &o.checkStatus);
        // The word starts two characters after the file's path and ends at the next space or
        // newline. With a path of 10 characters PASS runs from 12 to 16, and 16 - 10 - 2 = 4.
        o.check = check.substr(file.size() + 2,
                               check.find_first_of(" \n", file.size() + 2) - file.size() - 2);
        o.info = LineOf("\n" + Run({"--info", file}), "verdict: ");
        o.json = nlohmann::json::parse(Run({"--check", "--json", file}))["verdict"];
        const std::string csv = dir_.File("out.csv");
        Run({"--export", csv, file});
        o.csv = LineOf(ReadFileBytes(csv), "verdict,");
        // The PDF, drawn as `ravur --export` draws it, and its verdict beside the title.
        FileCommand pdf;
        pdf.out = dir_.File("out.pdf");
        pdf.file = file;
        MeasurementParams params{};
        DataStore store;
        std::ostringstream err;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand
        // in a function that returns Outputs.
        EXPECT_EQ(RunExport(pdf, folder_, params, store, err), 0) << err.str();
        const QString text = PdfText(pdf.out);
        for (const char* word : {"PASS", "FAIL", "UNKNOWN", "none"})
            if (text.contains(QStringLiteral("Result: ") + QLatin1String(word)))
                o.pdf = word;
        // The window, started on the file in the same folder.
        gParams = MeasurementParams{};
        // Both globals go back to their initial state before the start, so a second file judged in
        // the same test shows nothing of the first.
        gStore = DataStore{};
        CRavurApp& app = Start(QString::fromStdString(file));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
        QApplication::processEvents();
        // Headline and grounds are copied while the window lives; the panel they come from must
        // not be touched after app_.reset() below.
        const std::string headline = app.GetView()->statusPanel()->verdictNote().headline;
        o.windowGrounds = app.GetView()->statusPanel()->verdictNote().grounds;
        // The headline must match in full, which keeps 通过 from being found inside 不通过.
        const std::pair<const char*, const char*> words[] = {{"结论: 通过", "PASS"},
                                                             {"结论: 不通过", "FAIL"},
                                                             {"结论: 无法判定", "UNKNOWN"},
                                                             {"结论: 未判定", "none"}};
        for (auto [shown, word] : words)
            if (headline == shown)
                o.window = word;
        app_.reset();
        return o;
    }

    Outputs Expect(const std::string& file, const std::string& verdict, const std::string& reason) {
        const Outputs o = Judge(file);
        EXPECT_EQ(o.check, verdict);
        EXPECT_EQ(o.info, verdict);
        EXPECT_EQ(o.json, verdict);
        EXPECT_EQ(o.csv, verdict);
        EXPECT_EQ(o.pdf, verdict);
        EXPECT_EQ(o.window, verdict);
        // The exit status tells three cases apart: 0 for PASS, 4 for none, and 3 for both FAIL and
        // UNKNOWN.
        EXPECT_EQ(o.checkStatus, verdict == "PASS" ? 0 : verdict == "none" ? 4 : 3);
        // Asked again because Judge keeps only the verdict word of --info, and the reason stands
        // on a line of its own.
        const std::string info = Run({"--info", file});
        EXPECT_EQ(LineOf("\n" + info, "verdict reason: "), reason) << info;
        return o;
    }

    // A receiver text file of a peak and an average scan from 0.15 to 30 MHz, the peak at
    // `level` but for its first point at `first`, the average 20 dB lower; then `rest`.
    std::string Scan(const std::string& name, float first, float level, const std::string& rest) {
        std::string text = "detector:3\n";
        for (const char* keys : {"freq:%s lev:%s\n", "avfreq:%s avlev:%s\n"})
            for (int i = 0; i <= 100; ++i) {
                // The format's first letter tells the passes apart: "avfreq" starts with 'a' and
                // takes the 20 dB off.
                const float at = (i == 0 ? first : level) - (keys[0] == 'a' ? 20 : 0);
                char line[80];
                // 101 points evenly spaced over log f: i = 0 gives 0.15 MHz, i = 50 about 2.12 and
                // i = 100 gives 0.15 * 200 = 30.
                std::snprintf(line, sizeof line, keys,
                              std::to_string(0.15 * std::pow(200.0, i / 100.0)).c_str(),
                              std::to_string(at).c_str());
                text += line;
            }
        WriteFileBytes(dir_.File(name), text + rest);
        return dir_.File(name);
    }
};

TEST_F(OneVerdictEverywhereTest, RowsBeyondTheHundredthAndOutsideTheBands) {
    Choose("CISPR32B-CE");
    std::string rows;
    // Only row 120, the 121st, is over: 0.2 + 0.1 * 120 = 12.2 MHz at 80, against a limit of 60. A
    // judgement that stopped at 100 rows would pass this file.
    for (int i = 0; i < 150; ++i)
        rows += "tablefreq:" + std::to_string(0.2 + 0.1 * i) +
                " tablelev:" + (i == 120 ? "80" : "30") + "\n";
    SCOPED_TRACE("150 rows");
    Expect(Scan("rows.bsa", 30, 30, rows), "FAIL", "worst margin +20.000 dB at 12.200 MHz, QP");
    SCOPED_TRACE("a row at 35 MHz");
    // The row at 1 MHz is well below its limit, yet one row without a limit to judge it by is
    // enough to withhold PASS.
    Expect(Scan("band.bsa", 30, 30, "tablefreq:1 tablelev:30\ntablefreq:35 tablelev:90\n"),
           "UNKNOWN", "1 row not judged: QP 1 at 35.000 MHz: above the limit's last frequency");
}

TEST_F(OneVerdictEverywhereTest, AScanOverTheLimitWithoutFinalTests) {
    Choose("CISPR32B-CE");
    SCOPED_TRACE("over at its first point");
    // The peak's 70 at 0.15 MHz is 4 dB over the QP limit of 66. A peak reading over a quasi-peak
    // limit proves no failure, hence UNKNOWN and not FAIL.
    const Outputs edge =
        Expect(Scan("edge.bsa", 70, 30, ""), "UNKNOWN",
               "scan over the QP limit by +4.0 dB at 0.150 MHz: final measurement needed");
    // The whole list is compared, so an added, missing or reordered line in the panel fails too.
    EXPECT_EQ(edge.windowGrounds, (std::vector<std::string>{"依据: CISPR32B-CE (标准库)",
                                                            "扫描: 最大超限 +4.0 dB @ 0.150 MHz",
                                                            "扫描超限, 需要终测"}));
    SCOPED_TRACE("below, a peak scan");
    Expect(Scan("below.bsa", 30, 30, ""), "PASS", "scan below the limits");
    SCOPED_TRACE("the radiated record file");
    Choose("CISPR32B-R10");
    Expect(SamplePath("radiated18.dat"), "UNKNOWN",
           "scan over the QP limit by +2.5 dB at 50.000 MHz: final measurement needed");
}

TEST_F(OneVerdictEverywhereTest, TheFilesOwnLinesAndTheSlopesOfTheSample) {
    Choose("CISPR32A-CE");
    SCOPED_TRACE("the sample, by its own lines straight over log f");
    // The settings name CISPR32A-CE, but the file brings its own lines and is judged by those, as
    // the limit source checked next confirms.
    Expect(SamplePath("sample.bsa"), "FAIL", "worst margin +1.439 dB at 0.330 MHz, AV");
    EXPECT_NE(Run({"--info", SamplePath("sample.bsa")})
                  .find("limit source: CISPR32B-CE (from the file)\n"),
              std::string::npos);
    SCOPED_TRACE("own lines under a library name, other values");
    // The row of 70 at 1 MHz passes only by the file's flat line at 80; the library's table of the
    // same name is lower there.
    const std::string own = Scan("own.bsa", 30, 30,
                                 "tablefreq:1 tablelev:70\nlimitfilename:CISPR32B-CE\n"
                                 "limitfreq:0.15 limitlev:80\nlimitfreq:30 limitlev:80\n");
    Expect(own, "PASS", "every final-test row below its limit");
    // The text searched for stops before the figure, so the size of the difference is left open.
    EXPECT_NE(Run({"--info", own})
                  .find("limit source: CISPR32B-CE (from the file); the file's "
                        "lines differ from the library's CISPR32B-CE by up to "),
              std::string::npos);
}

TEST_F(OneVerdictEverywhereTest, UnitsThatDoNotFitAndATransducerOnAnImport) {
    Choose("CISPR32B-CE");
    WriteFileBytes(dir_.File("probe.csv"), "Frequency [MHz],Peak [dBuA]\n1,20\n2,21\n3,22\n");
    SCOPED_TRACE("a current probe against a mains limit");
    // The numbers 20 to 22 would lie far below the limit; the mismatch of units has to outweigh
    // them.
    Expect(dir_.File("probe.csv"), "UNKNOWN", "unit dBµA judged against a dBµV limit");
    Choose("CISPR32B-R10");
    WriteFileBytes(dir_.File("analyser.csv"),
                   "Frequency [Hz],Peak [dBm]\n50000000,-80\n60000000,-81\n70000000,-82\n");
    SCOPED_TRACE("a dBm analyser trace against a field strength");
    Expect(dir_.File("analyser.csv"), "UNKNOWN", "unit dBm judged against a dBµV/m limit");

    // An average of 40 dBµV at the receiver's input, 6 dB under its limit; the LISN's
    // 10 dB put it over: an average reading over the average limit.
    WriteFileBytes(dir_.File("input.csv"),
                   "Frequency [MHz],Peak [dBuV],Avg [dBuV]\n1,50,40\n2,50,40\n3,50,40\n");
    Choose("CISPR32B-CE");
    SCOPED_TRACE("no transducer");
    Expect(dir_.File("input.csv"), "PASS", "scan below the limits");
    Choose("CISPR32B-CE", "LISN10");
    SCOPED_TRACE("the LISN applied");
    // Only the average is raised, from 40 to 50 against 46. All three points are over by the same
    // 4 dB and the reason names the first, at 1 MHz.
    Expect(dir_.File("input.csv"), "FAIL", "scan over the AV limit by +4.0 dB at 1.000 MHz");
    const std::string info = Run({"--info", dir_.File("input.csv")});
    EXPECT_NE(info.find("transducer: none\nav transducer: LISN10 applied, +10.0 dB at 1 MHz\n"),
              std::string::npos)
        << info;
}

// A transducer chosen anew in the window: the file shown is read again, its levels then
// corrected by the table now in force, not by both.
TEST_F(OneVerdictEverywhereTest, AnotherTransducerChosenInTheWindowReadsTheFileAgain) {
    WriteFileBytes(dir_.File("input.csv"),
                   "Frequency [MHz],Peak [dBuV],Avg [dBuV]\n1,50,40\n2,50,40\n3,50,40\n");
    Choose("CISPR32B-CE", "LISN10");
    CRavurApp& app = Start(QString::fromStdString(dir_.File("input.csv")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainFrame()));
    QApplication::processEvents();
    // A reference, not a copy: the checks in the loop below read what the panel holds after each
    // change.
    const auto& note = app.GetView()->statusPanel()->verdictNote();
    EXPECT_EQ(gStore.avTrace.Find(1.0f), 50.0f);
    EXPECT_EQ(note.headline, "结论: 不通过");
    // Takes the table away and then chooses it again. The average must go 50, 40, 50; a correction
    // added to levels already corrected would show as 60, one never removed as 50 in the first
    // pass.
    for (const auto& [table, level, headline] :
         {std::tuple{"", 40.0f, "结论: 通过"}, std::tuple{"LISN10", 50.0f, "结论: 不通过"}}) {
        SCOPED_TRACE(table);
        // As the settings dialog confirms a choice, and calls the window back.
        ApplyMeasurementSettings(gParams, gStore, folder_,
                                 {std::nullopt, std::nullopt, std::string(table)});
        // Comes after the settings are applied, since the file is read again with the tables in
        // force at this call.
        app.GetView()->OnTablesInForceChanged();
        QApplication::processEvents();
        EXPECT_EQ(gStore.avTrace.Find(1.0f), level);
        EXPECT_EQ(note.headline, headline);
    }
}

} // namespace
