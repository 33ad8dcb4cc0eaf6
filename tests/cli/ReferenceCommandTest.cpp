// `--reference` on the command line: where it may stand, how many, and what --info
// prints of each reference.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "support/TestSupport.h"

namespace {

// argv of `ravur` and the given arguments.
struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit Args(std::vector<std::string> given) : words(std::move(given)) {
        words.insert(words.begin(), "ravur");
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

using Words = std::vector<std::string>;

TEST(ReferenceOption, StandsAnywhereAmongTheOptionsUpToFourTimes) {
    const struct {
        Words args;
        Words references;
        std::string file;
    } cases[] = {
        {{"--info", "--reference", "r1", "m.bsa"}, {"r1"}, "m.bsa"},
        {{"--info", "m.bsa", "--reference", "r1", "--reference", "r2"}, {"r1", "r2"}, "m.bsa"},
        {{"--info", "--peaks", "3", "--reference", "r1", "--limit", "X", "--reference", "r2",
          "m.bsa"},
         {"r1", "r2"},
         "m.bsa"},
        {{"--info", "--reference", "a", "--reference", "b", "--reference", "c", "--reference", "d",
          "m"},
         {"a", "b", "c", "d"},
         "m"},
    };
    for (const auto& c : cases) {
        Args a(c.args);
        std::ostringstream err;
        const auto command = ParseFileCommand(a.argc(), a.argv.data(), false, err);
        ASSERT_TRUE(command) << err.str();
        EXPECT_EQ(command->references, c.references);
        EXPECT_EQ(command->file, c.file);
        EXPECT_EQ(err.str(), "");
    }
    Args exported({"--export", "out.png", "--reference", "r1", "m.bsa"});
    std::ostringstream err;
    const auto command = ParseFileCommand(exported.argc(), exported.argv.data(), true, err);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->out, "out.png");
    EXPECT_EQ(command->references, Words{"r1"});
}

TEST(ReferenceOption, UsageMistakesAreOneLineAndStatusTwo) {
    const struct {
        Words args;
        std::string message;
    } cases[] = {
        {{"--info", "--reference", "a", "--reference", "b", "--reference", "c", "--reference", "d",
          "--reference", "e", "m"},
         "ravur: at most 4 references (--reference) at once (see ravur --help)\n"},
        {{"--info", "m", "--reference"},
         "ravur: --reference takes a measurement file to compare with (see ravur --help)\n"},
        {{"--reference", "a", "--reference", "b", "--reference", "c", "--reference", "d",
          "--reference", "e"},
         "ravur: at most 4 references (--reference) at once\n"},
        {{"m.bsa", "--reference"}, "ravur: --reference takes a measurement file to compare with\n"},
        {{"--convert", "o.bsa", "--reference", "r", "m.bsa"},
         "ravur: --reference does not go with --convert: references are drawn in the window and "
         "the report (.bmp, .png, .pdf) (see ravur --help)\n"},
        {{"--export", "o.csv", "--reference", "r", "m.bsa"},
         "ravur: --reference does not go with a CSV export: references are drawn in the window "
         "and the report (.bmp, .png, .pdf) (see ravur --help)\n"},
    };
    for (const auto& c : cases) {
        Args a(c.args);
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(a.argc(), a.argv.data(), out, err), 2) << c.args[0];
        EXPECT_EQ(err.str(), c.message);
        EXPECT_EQ(out.str(), "");
    }
    // The window's references go on to the window program.
    for (Words window : {Words{"--reference", "r"}, Words{"m.bsa", "--reference", "r"}}) {
        Args a(window);
        std::ostringstream out, err;
        EXPECT_EQ(RunCommandLine(a.argc(), a.argv.data(), out, err), -1);
        EXPECT_EQ(err.str(), "");
    }
}

TEST(ReferenceOption, TheWindowTakesItsFileAndReferences) {
    const struct {
        Words args;
        std::string file;
        Words references;
    } cases[] = {
        {{}, "", {}},
        {{"m.bsa"}, "m.bsa", {}},
        {{"--reference", "r1", "m.bsa", "--reference", "r2"}, "m.bsa", {"r1", "r2"}},
        {{"--reference", "r1"}, "", {"r1"}},
        {{"--", "-odd.bsa", "--reference", "r1"}, "-odd.bsa", {"r1"}},
        {{"m.bsa", "other.bsa"}, "m.bsa", {}}, // as before: one file is taken
    };
    for (const auto& c : cases) {
        Args a(c.args);
        std::ostringstream err;
        const auto command = ParseWindowCommand(a.argc(), a.argv.data(), err);
        ASSERT_TRUE(command) << err.str();
        EXPECT_EQ(command->file, c.file);
        EXPECT_EQ(command->references, c.references);
    }
}

struct InfoFixture {
    TempDir dir;
    MeasurementParams params{};
    DataStore store;
    InfoFixture() {
        WriteFileBytes(dir.File("m.bsa"),
                       "freq:1 lev:50\nfreq:2 lev:40\nfreq:3 lev:44\nfreq:5 lev:30\n");
        // 0.5 and 6 lie outside the measurement's band; 2.1 meets 2 (+3.2), 2.9 meets
        // 3 (-6.2).
        WriteFileBytes(dir.File("before.bsa"), "freq:0.5 lev:0\nfreq:1 lev:48\nfreq:2.1 lev:36.8\n"
                                               "freq:2.9 lev:50.2\nfreq:6 lev:99\n"
                                               "avfreq:1 avlev:30\n");
    }
    FileCommand Command(Words references) {
        FileCommand c;
        c.file = dir.File("m.bsa");
        for (const std::string& r : references)
            c.references.push_back(dir.File(r));
        return c;
    }
};

TEST(ReferenceInfo, PrintsEachReferencesSummaryAndWhereTheMeasurementDiffersMost) {
    InfoFixture f;
    std::ostringstream out, err;
    ASSERT_EQ(RunInfo(f.Command({"before.bsa", "before.bsa"}), f.dir.MakeWorkingFolder(), f.params,
                      f.store, out, err),
              0)
        << err.str();
    const std::string reference = "reference: before.bsa\n"
                                  "reference points: 5\n"
                                  "reference average points: 1\n"
                                  "reference first frequency: 0.500\n"
                                  "reference last frequency: 6.000\n"
                                  "reference compared points: 3\n"
                                  "largest difference: +3.200 dB at 2.100 MHz\n"
                                  "smallest difference: -6.200 dB at 2.900 MHz\n";
    const std::string text = out.str();
    ASSERT_GE(text.size(), 2 * reference.size());
    EXPECT_EQ(text.substr(text.size() - 2 * reference.size()), reference + reference);
    // Before the references, the measurement's summary as without them.
    std::ostringstream alone;
    MeasurementParams params{};
    DataStore store;
    ASSERT_EQ(RunInfo(f.Command({}), f.dir.MakeWorkingFolder(), params, store, alone, err), 0);
    EXPECT_EQ(text.substr(0, text.size() - 2 * reference.size()), alone.str());
    EXPECT_EQ(err.str(), "");
}

TEST(ReferenceInfo, AReferenceThatCannotBeReadIsOneLineAndStatusOne) {
    InfoFixture f;
    WriteFileBytes(f.dir.File("empty.bsa"), "");
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {{"missing.bsa", "No such file or directory"},
                 {"empty.bsa", "no measurement in the file"}};
    for (const auto& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(RunInfo(f.Command({"before.bsa", c.name}), f.dir.MakeWorkingFolder(), f.params,
                          f.store, out, err),
                  1);
        EXPECT_EQ(err.str(),
                  "ravur: cannot open reference " + f.dir.File(c.name) + ": " + c.reason + "\n");
        EXPECT_EQ(out.str(), "");
    }
}

} // namespace
