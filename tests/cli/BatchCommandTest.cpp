#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BatchCommand.h"
#include "cli/CommandLine.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "support/TestSupport.h"

namespace {

using Words = std::vector<std::string>;

struct Args {
    Words words;
    std::vector<char*> argv;
    explicit Args(Words given) : words(std::move(given)) {
        words.insert(words.begin(), "ravur");
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

TEST(BatchCommand, TakesItsOptionsAndFilesInAnyOrder) {
    const struct {
        Words args;
        BatchCommand::Action action;
        Words files;
        std::string out;
        int peaks; // 0: no peak search
    } cases[] = {
        {{"--peaks", "3", "--info", "f.bsa"}, BatchCommand::Info, {"f.bsa"}, "", 3},
        {{"--info", "--peaks", "3", "f.bsa"}, BatchCommand::Info, {"f.bsa"}, "", 3},
        {{"f.bsa", "--peaks", "3", "--info"}, BatchCommand::Info, {"f.bsa"}, "", 3},
        {{"a.bsa", "--export", "r/{name}.pdf", "b.bsa", "--limit", "X"},
         BatchCommand::Export,
         {"a.bsa", "b.bsa"},
         "r/{name}.pdf",
         0},
        {{"--check", "a", "b", "c"}, BatchCommand::Check, {"a", "b", "c"}, "", 0},
        {{"--convert", "{name}.bsa", "--", "-odd.TXT", "--info"},
         BatchCommand::Convert,
         {"-odd.TXT", "--info"},
         "{name}.bsa",
         0},
    };
    for (const auto& c : cases) {
        Args a(c.args);
        std::ostringstream err;
        const std::optional<BatchCommand> b = ParseBatchCommand(a.argc(), a.argv.data(), err);
        ASSERT_TRUE(b) << c.args[0] << ": " << err.str();
        EXPECT_EQ(b->action, c.action) << c.args[0];
        EXPECT_EQ(b->files, c.files) << c.args[0];
        EXPECT_EQ(b->options.out, c.out) << c.args[0];
        EXPECT_EQ(b->options.peaks ? b->options.peaks->count : 0, c.peaks) << c.args[0];
    }
}

// A usage mistake is found before any file is read or written: status 2, one line
// that ends in the way to the help.
TEST(BatchCommand, UsageMistakesAreOneLineAndStatusTwoBeforeAnythingIsWritten) {
    TempDir dir;
    const std::string sample = SamplePath("sample.bsa");
    const Words cases[] = {
        {"--export", dir.File("out.docx"), sample},
        {"--export", dir.File("out"), sample},
        {"--version", "extra"},
        {"--help", "--info"},
        {"--info", "--bogus", sample},
        {"--peaks", "3", sample},
        {"--info", "--check", sample},
        {"--export", dir.File("report.pdf"), sample, sample},
        {"--convert", dir.File("{name}.bsa"), "a/scan.bsa", "b/scan.TXT"},
        {"--convert", dir.File("out.pdf"), sample},
        {"--convert", dir.File("out.PNG"), sample},
        {"--convert", dir.File("out.csv"), sample},
        {"--convert", dir.File("out.bmp"), sample},
        {"--json", "--export", dir.File("o.csv"), sample},
        {"--check"},
        {"--info", "--lang", "fr", sample},
        {"--export", dir.File("out.png"), sample, "--lang"},
        {"--lang", "en", "--info", "--lang", "zh", sample},
    };
    for (const Words& args : cases) {
        Args a(args);
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(a.argc(), a.argv.data(), out, err), 2) << args[0] << args[1];
        const std::string said = err.str();
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_NE(said.find("(see ravur --help)\n"), std::string::npos) << said;
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

// The language of a drawn report, and of the window, wherever it stands among the
// options; nothing said is none asked for.
TEST(BatchCommand, TakesTheLanguageOfTheReportAndTheWindow) {
    const struct {
        Words exportArgs;
        Words windowArgs;
        std::string language;
    } cases[] = {
        {{"--export", "o.png", "--lang", "en", "f.bsa"}, {"f.bsa", "--lang", "en"}, "en"},
        {{"--lang", "zh", "--export", "o.pdf", "f.bsa"}, {"--lang", "zh", "f.bsa"}, "zh"},
        {{"--export", "o.bmp", "f.bsa"}, {"f.bsa"}, ""},
    };
    for (const auto& c : cases) {
        Args exportArgs(c.exportArgs);
        std::ostringstream err;
        const std::optional<BatchCommand> b =
            ParseBatchCommand(exportArgs.argc(), exportArgs.argv.data(), err);
        ASSERT_TRUE(b) << err.str();
        EXPECT_EQ(b->options.language, c.language);
        Args windowArgs(c.windowArgs);
        const std::optional<WindowCommand> w =
            ParseWindowCommand(windowArgs.argc(), windowArgs.argv.data(), err);
        ASSERT_TRUE(w) << err.str();
        EXPECT_EQ(w->language, c.language);
        EXPECT_EQ(w->file, "f.bsa");
    }
    // The window's language first on the line goes on to the window program.
    Args window(Words{"--lang", "en", "f.bsa"});
    std::ostringstream out, said;
    EXPECT_EQ(RunCommandLine(window.argc(), window.argv.data(), out, said), -1) << said.str();
    Args wrong(Words{"--lang", "de", "f.bsa"});
    std::ostringstream err;
    EXPECT_FALSE(ParseWindowCommand(wrong.argc(), wrong.argv.data(), err));
    EXPECT_EQ(err.str(), "ravur: --lang takes zh or en\n");
    EXPECT_EQ(RunCommandLine(wrong.argc(), wrong.argv.data(), out, err), 2);
}

TEST(BatchCommand, NamesEachOutputByItsFile) {
    const struct {
        const char* pattern;
        const char* file;
        const char* out;
    } cases[] = {
        {"reports/{name}.pdf", "/lab/run 3/scan.1.bsa", "reports/scan.1.pdf"},
        {"{name}-{name}.csv", "x", "x-x.csv"},
        {"report.pdf", "a/b.bsa", "report.pdf"},
        {"{name}.bsa", "a/.bsa", ".bsa.bsa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputFor(c.pattern, c.file), c.out) << c.pattern << " " << c.file;
}

// A working folder with the shipped class A standard, under which the sample passes.
struct Lab {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    std::string failing = SamplePath("sample.bsa"); // AV over its limit by 1.439 dB
    std::string noLimit = dir.File("nolimit.bsa");
    std::string missing = dir.File("missing.bsa");
    MeasurementParams params{};
    DataStore store;
    Lab() {
        WriteFileBytes(
            SysdataPath(folder, "CISPR32A-CE.lmt"),
            ReadFileBytes(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/CISPR32A-CE.lmt"));
        WriteFileBytes(noLimit, "freq:1 lev:40\nfreq:2 lev:41\n");
    }
    int Run(BatchCommand command, std::string& out, std::string& err) {
        std::ostringstream o, e;
        const int status = RunBatchCommand(command, folder, params, store, o, e, false);
        out = o.str();
        err = e.str();
        return status;
    }
    std::string Info(const std::string& file) {
        std::ostringstream o, e;
        FileCommand one;
        one.file = file;
        EXPECT_EQ(RunInfo(one, folder, params, store, o, e), 0) << e.str();
        return o.str();
    }
};

TEST(CheckCommand, OneLineAFileAndTheWorstStatusOfAll) {
    Lab lab;
    const std::string fail = lab.failing + ": FAIL worst AV +1.439 dB at 0.330 MHz\n";
    const std::string none = lab.noLimit + ": none (no limit chosen)\n";
    const struct {
        Words files;
        std::optional<std::string> limit;
        int status;
        std::string out;
        bool told; // a line on standard error
    } cases[] = {
        {{lab.failing}, std::nullopt, 3, fail, false},
        {{lab.failing}, "CISPR32A-CE", 0, lab.failing + ": PASS\n", false},
        {{lab.noLimit}, std::nullopt, 4, none, false},
        {{lab.noLimit, lab.failing}, std::nullopt, 3, none + fail, false},
        {{lab.failing, lab.missing, lab.noLimit}, std::nullopt, 1, fail + none, true},
    };
    for (const auto& c : cases) {
        BatchCommand command;
        command.action = BatchCommand::Check;
        command.files = c.files;
        command.options.limit = c.limit;
        std::string out, err;
        EXPECT_EQ(lab.Run(command, out, err), c.status) << c.out;
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err.find("cannot open " + lab.missing) != std::string::npos, c.told) << err;
    }
}

TEST(InfoCommand, SeveralFilesAreABlockEachAndOneUnreadableDoesNotStopThem) {
    Lab lab;
    BatchCommand command;
    command.files = {lab.failing, lab.missing, lab.noLimit};
    std::string out, err;
    EXPECT_EQ(lab.Run(command, out, err), 1);
    EXPECT_EQ(out, "file: " + lab.failing + "\n" + lab.Info(lab.failing) +
                       "\nfile: " + lab.noLimit + "\n" + lab.Info(lab.noLimit));
    EXPECT_EQ(err.find("ravur: cannot open " + lab.missing), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(ConvertAndCsvExport, WriteAFileForEachByThePatternPastOneThatCannotBeRead) {
    for (BatchCommand::Action action : {BatchCommand::Convert, BatchCommand::Export}) {
        Lab lab;
        const std::string ext = action == BatchCommand::Convert ? ".bsa" : ".csv";
        BatchCommand command;
        command.action = action;
        command.options.out = lab.dir.File("{name}.out" + ext);
        command.files = {lab.missing, lab.failing, lab.noLimit};
        std::string out, err;
        EXPECT_EQ(lab.Run(command, out, err), 1) << ext;
        EXPECT_TRUE(FileExists(lab.dir.File("sample.out" + ext))) << ext;
        EXPECT_TRUE(FileExists(lab.dir.File("nolimit.out" + ext))) << ext;
        EXPECT_FALSE(FileExists(lab.dir.File("missing.out" + ext))) << ext;
        EXPECT_NE(err.find("cannot open " + lab.missing), std::string::npos) << err;
    }
}

// The progress line is for a person at a terminal with a long run: more than five
// files, cleared at the end and before a file's own lines.
TEST(BatchCommand, AProgressLineOnlyWhenAskedAndForMoreThanFiveFiles) {
    const std::string clear = "\r\033[K";
    const struct {
        int files;
        bool progress;
        std::string err;
    } cases[] = {
        {5, true, "bad 3\n"},
        {6, false, "bad 3\n"},
        {6, true,
         clear + "[1/6] f1" + clear + "[2/6] f2" + clear + "[3/6] f3" + clear + "bad 3\n" + clear +
             "[4/6] f4" + clear + "[5/6] f5" + clear + "[6/6] f6" + clear},
    };
    for (const auto& c : cases) {
        BatchCommand command;
        for (int i = 1; i <= c.files; ++i)
            command.files.push_back("dir/f" + std::to_string(i));
        std::ostringstream err;
        const int status = RunForEachFile(
            command,
            [](const FileCommand& one, std::ostream& said) {
                if (one.file != "dir/f3")
                    return 0;
                said << "bad 3\n";
                return 1;
            },
            err, c.progress);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err.str(), c.err) << c.files << c.progress;
    }
}

} // namespace
