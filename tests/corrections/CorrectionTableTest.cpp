#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corrections/CorrectionTable.h"
#include "corrections/LimitLookup.h"
#include "platform/Cp936.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "support/TestSupport.h"

namespace {

using Points = std::vector<CorrectionPoint>;

TEST(CorrectionTable, ReadsPointLinesOnly) {
    Points points = ReadCorrectionTableBuffer(
        "id=5 freq=0.150 level=66.000\r\n"
        "\r\n"                      // blank: no slot
        "ID=1 freq=1 level=1\n"     // upper-case key: no point
        " id=1 freq=1 level=1\n"    // blank before the key: no point
        "id=9freq=1e1 level=  -3\n" // blanks in the pattern match any white space
        "id=2 freq= level=\n"       // unreadable numbers still take a slot
        "id=x freq=4 level=4\n"
        "id=3 freq=" +
        std::string(200, '7') +
        " level=1\n" // lines of any length
        "id=4 freq=30 level=60\n");
    Points expected = {{5, 0.15f, 66.0f}, {9, 10.0f, -3.0f},   {2, 0.0f, 0.0f},
                       {3, 0.0f, 0.0f},   {3, INFINITY, 1.0f}, {4, 30.0f, 60.0f}};
    EXPECT_EQ(points, expected);
    EXPECT_FALSE(ReadCorrectionTable("/no/such/file.lmt").has_value());
}

// A cell is a number when the reader takes all of it as one: the value it reads back is
// the value checked, so what passes here loads as typed.
TEST(CorrectionTable, ACellIsValidWhenTheReaderTakesAllOfItAsAFiniteValue) {
    const struct {
        std::string text;
        CellCheck check;
    } cases[] = {
        {"-3.5", CellCheck::kValid},
        {"1e6", CellCheck::kValid},
        {"-1e6", CellCheck::kValid},
        {" 66 ", CellCheck::kValid},
        {"+.5", CellCheck::kValid},
        {"0x1p4", CellCheck::kValid},
        {"1e", CellCheck::kValid}, // the reader takes the bare exponent mark as part of 1
        {"", CellCheck::kEmpty},
        {" \t", CellCheck::kEmpty},
        {"abc", CellCheck::kNotANumber},
        {"1.5x", CellCheck::kNotANumber},
        {"1 2", CellCheck::kNotANumber},
        {"nan", CellCheck::kNotANumber},
        {"inf", CellCheck::kNotANumber},
        {"-infinity", CellCheck::kNotANumber},
        {"1e39", CellCheck::kNotANumber},
        {"0x", CellCheck::kNotANumber},
        {"-", CellCheck::kNotANumber},
        {std::string("5\0x", 3), CellCheck::kNotANumber},
        {"1e9", CellCheck::kOutOfRange},
        {"-1000001", CellCheck::kOutOfRange},
        {"1000000.01", CellCheck::kValid},     // read as the float 1e6
        {"1000000.1", CellCheck::kOutOfRange}, // read as the float 1000000.125
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckTableCell(c.text), c.check);
        if (c.check != CellCheck::kValid)
            continue;
        const Points points =
            ReadCorrectionTableBuffer("id=0 freq=" + c.text + " level=" + c.text + "\r\n");
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].freq, points[0].level);
        EXPECT_TRUE(std::isfinite(points[0].freq) && std::fabs(points[0].freq) <= 1e6f);
    }
}

TEST(CorrectionTable, WriteThenReadAndList) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    EXPECT_TRUE(WriteCorrectionTable(folder, kLimitStandard, "Example",
                                     {{"0.150", "66.000"}, {"1e1", "abc"}, {"", ""}}));
    EXPECT_EQ(ReadFileBytes(folder + "/sysdata/Example.lmt"),
              "limitfilename=Example\r\nid=0 freq=0.150 level=66.000\r\nid=1 freq=1e1 level=abc\r\n"
              "id=2 freq= level=\r\n");
    auto back = ReadCorrectionTable(*TablePath(folder, kLimitStandard, "Example"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, (Points{{0, 0.15f, 66.0f}, {1, 10.0f, 0.0f}, {2, 0.0f, 0.0f}}));

    EXPECT_TRUE(WriteCorrectionTable(folder, kLimitStandard, "Empty", {}));
    EXPECT_EQ(ReadCorrectionTable(folder + "/sysdata/Empty.lmt")->size(), 0u);

    // A Chinese name is stored under its UTF-8 file name and listed in code page 936.
    std::string cn = *Utf8ToCp936("限值");
    EXPECT_TRUE(WriteCorrectionTable(folder, kPkQpTransducer, cn, {{"1", "2"}}));
    EXPECT_TRUE(FileExists(folder + "/sysdata/限值.tdr"));
    EXPECT_EQ(ListCorrectionTables(folder, kPkQpTransducer), std::vector<std::string>{cn});

    // No sysdata folder: not created, the write fails.
    TempDir bare;
    EXPECT_FALSE(WriteCorrectionTable(bare.path(), kLimitStandard, "X", {}));
    EXPECT_FALSE(FileExists(bare.path() + "/sysdata"));
}

// A table states its unit on a line of its own, anywhere in the file. The line is no
// point: the reader of points alone gives what it gave before the unit existed.
TEST(CorrectionTable, ReadsTheUnitLineWhereverItStands) {
    const std::string name = "limitfilename=A\r\n";
    const std::string p0 = "id=0 freq=1 level=10\r\n";
    const std::string p1 = "id=1 freq=100 level=30\r\n";
    const struct {
        std::string text;
        const char* unit;
    } cases[] = {
        {name + "unit=dBuV/m\r\n" + p0 + p1, "dBuV/m"},
        {"unit=dBuA\n" + name + p0 + p1, "dBuA"},
        {name + p0 + "unit=dBuV\r\n" + p1, "dBuV"},
        {name + p0 + p1 + "unit=dBpT", "dBpT"}, // the last line, without a line end
        {name + "unit= \tdB\xC2\xB5V/m \r\n" + p0 + p1, "dBuV/m"},
        {name +
             "unit=dB\xCE\xBC"
             "A\r\n" +
             p0 + p1,
         "dBuA"},                                                         // the Greek letter
        {name + "unit=dBuV\r\n" + p0 + p1 + "unit=dBuV/m\r\n", "dBuV/m"}, // the last wins
        {name + p0 + p1, ""},
        {name + "unit=\r\n" + p0 + p1, ""},
        {name + " unit=dBuV/m\r\nUNIT=dBuV/m\r\nunits=dBuV/m\r\n" + p0 + p1, ""},
    };
    const Points points = {{0, 1.0f, 10.0f}, {1, 100.0f, 30.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CorrectionTableFile file = ReadCorrectionTableFileBuffer(c.text);
        EXPECT_EQ(file.unit, c.unit);
        EXPECT_EQ(file.points, points);
        EXPECT_EQ(ReadCorrectionTableBuffer(c.text), points);
    }
    EXPECT_FALSE(ReadCorrectionTableFile("/no/such/file.tdr").has_value());
}

// The unit line follows the name; a table without a unit is written byte for byte as
// it always was. A unit that would not read back as one line is not written.
TEST(CorrectionTable, WritesTheUnitLineOnlyForATableWithAUnit) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    const std::string path = folder + "/sysdata/Ant.atd";
    const std::vector<std::pair<std::string, std::string>> rows = {{"1", "10"}, {"100", "30"}};
    const std::string points = "id=0 freq=1 level=10\r\nid=1 freq=100 level=30\r\n";

    ASSERT_TRUE(WriteCorrectionTable(folder, kAvTransducer, "Ant", rows, "dBuV/m"));
    EXPECT_EQ(ReadFileBytes(path), "limitfilename=Ant\r\nunit=dBuV/m\r\n" + points);
    const std::optional<CorrectionTableFile> back = ReadCorrectionTableFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->unit, "dBuV/m");
    EXPECT_EQ(back->points, (Points{{0, 1.0f, 10.0f}, {1, 100.0f, 30.0f}}));
    EXPECT_EQ(ReadCorrectionTable(path), back->points);

    for (const bool emptyUnit : {false, true}) {
        SCOPED_TRACE(emptyUnit);
        ASSERT_TRUE(emptyUnit ? WriteCorrectionTable(folder, kAvTransducer, "Ant", rows, "")
                              : WriteCorrectionTable(folder, kAvTransducer, "Ant", rows));
        EXPECT_EQ(ReadFileBytes(path), "limitfilename=Ant\r\n" + points);
        EXPECT_EQ(ReadCorrectionTableFile(path)->unit, "");
    }

    for (const std::string& bad : {std::string("dBuV\r\nid=9 freq=1 level=99"),
                                   std::string("dB\0uV", 5), std::string("dB\tuV")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(WriteCorrectionTable(folder, kAvTransducer, "Ant", rows, bad));
        EXPECT_EQ(ReadFileBytes(path), "limitfilename=Ant\r\n" + points);
    }
}

// A loaded transducer carries the unit of its file, and only that: a table that states
// none leaves no unit of the one before it. A table read again after a save takes the
// unit it has now.
TEST(CorrectionTable, TransducersTakeTheUnitOfTheirFile) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    const std::string sysdata = folder + "/sysdata/";
    WriteFileBytes(sysdata + "Ant.tdr", "limitfilename=Ant\r\nunit=dB\xC2\xB5V/m\r\n"
                                        "id=0 freq=30 level=18\r\n");
    WriteFileBytes(sysdata + "Plain.tdr", "limitfilename=Plain\r\nid=0 freq=30 level=18\r\n");
    WriteFileBytes(sysdata + "Long.atd", "unit=" + std::string(30, 'u') + "\r\n");
    WriteFileBytes(sysdata + "Probe.atd", "unit=dBuA\r\nid=0 freq=1 level=2\r\n");

    MeasurementParams p{};
    DataStore store;
    SetTextField(p.transducerName, "Ant");
    SetTextField(p.avTransducerName, "Probe");
    EXPECT_FALSE(LoadTransducer(kPkQpTransducer, p, store, folder));
    EXPECT_FALSE(LoadTransducer(kAvTransducer, p, store, folder));
    EXPECT_EQ(GetTextField(store.pkqpTransducer.unit), "dBuV/m");
    EXPECT_EQ(GetTextField(store.avTransducer.unit), "dBuA");

    SetTextField(p.transducerName, "Plain");
    SetTextField(p.avTransducerName, "Long");
    EXPECT_FALSE(LoadTransducer(kPkQpTransducer, p, store, folder));
    EXPECT_FALSE(LoadTransducer(kAvTransducer, p, store, folder));
    EXPECT_EQ(GetTextField(store.pkqpTransducer.unit), "");
    EXPECT_EQ(GetTextField(store.avTransducer.unit), std::string(19, 'u')); // cut to the field

    // "Plain" is the chosen table and the one in force; a save gives it a unit.
    TakeTablesAsChosen(p, store);
    ASSERT_TRUE(WriteCorrectionTable(folder, kPkQpTransducer, "Plain", {{"30", "20"}}, "dBuA"));
    EXPECT_TRUE(ReloadSavedTable(folder, kPkQpTransducer, "Plain", p, store));
    EXPECT_EQ(GetTextField(store.pkqpTransducer.unit), "dBuA");
    EXPECT_EQ(GetTextField(store.chosen.pkqpTransducer.unit), "dBuA");
    EXPECT_EQ(store.pkqpTransducer.factor[0], 20.0f);
    ASSERT_TRUE(WriteCorrectionTable(folder, kPkQpTransducer, "Plain", {{"30", "20"}}));
    EXPECT_TRUE(ReloadSavedTable(folder, kPkQpTransducer, "Plain", p, store));
    EXPECT_EQ(GetTextField(store.pkqpTransducer.unit), "");
    EXPECT_EQ(GetTextField(store.chosen.pkqpTransducer.unit), "");
    EXPECT_EQ(GetTextField(store.avTransducer.unit), std::string(19, 'u'));
}

TEST(CorrectionTable, AReadOnlyTableFileIsNotReplacedAndAPipeIsNotRead) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    dir.OpenToEveryone();
    ASSERT_TRUE(WriteCorrectionTable(folder, kLimitStandard, "Locked", {{"1", "50"}}));
    const std::string path = folder + "/sysdata/Locked.lmt";
    const std::string before = ReadFileBytes(path);
    ::chmod(path.c_str(), 0444);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        return !WriteCorrectionTable(folder, kLimitStandard, "Locked", {{"2", "60"}});
    }));
    EXPECT_EQ(ReadFileBytes(path), before);

    // A named pipe under a table's name is no table: it is neither listed nor waited on.
    ASSERT_EQ(::mkfifo((folder + "/sysdata/Pipe.lmt").c_str(), 0644), 0);
    ::alarm(20);
    EXPECT_FALSE(ReadCorrectionTable(folder + "/sysdata/Pipe.lmt").has_value());
    MeasurementParams params{};
    DataStore store;
    SetTextField(params.limitName, "Pipe");
    MessageRecorder messages;
    const std::optional<TableLoadFailure> failure = LoadLimitStandard(params, store, folder);
    ::alarm(0);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "打开限值标准文件失败");
    EXPECT_EQ(failure->name, "Pipe");
    EXPECT_EQ(failure->reason, "is a named pipe, not a regular file");
    EXPECT_TRUE(messages.texts.empty()); // the window tells it, not the loader
    EXPECT_EQ(ListCorrectionTables(folder, kLimitStandard), std::vector<std::string>{"Locked"});
    EXPECT_FALSE(WriteCorrectionTable(folder, kLimitStandard, "Pipe", {}));
}

TEST(CorrectionTable, ListingMatchesTheExtensionInAnyCaseAndStripsItsTwoForms) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    for (const char* name :
         {"Example.lmt", "A.LMT", "x.lmt.lmt", "Mixed.Lmt", "other.tdr", "toolongname123.lmt",
          "\x01"
          "ctl.lmt"})
        WriteFileBytes(folder + "/sysdata/" + name, "limitfilename=\r\n");
    std::filesystem::create_directory(folder + "/sysdata/folder.lmt");
    EXPECT_EQ(ListCorrectionTables(folder, kLimitStandard),
              (std::vector<std::string>{"A", "Example", "Mixed.Lmt", "x"}));
    EXPECT_EQ(ListCorrectionTables(folder, kPkQpTransducer), std::vector<std::string>{"other"});
    EXPECT_TRUE(ListCorrectionTables(folder, kAvTransducer).empty());
    TempDir none;
    EXPECT_TRUE(ListCorrectionTables(none.path(), kLimitStandard).empty());

    // Mixed.Lmt is listed, but its path ends in Mixed.Lmt.lmt, which is not there.
    MessageRecorder messages;
    MeasurementParams p{};
    DataStore store;
    SetTextField(p.limitName, "Mixed.Lmt");
    const std::optional<TableLoadFailure> failure = LoadLimitStandard(p, store, folder);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, kLimitStandard);
    EXPECT_EQ(failure->message, "打开限值标准文件失败");
    EXPECT_EQ(failure->name, "Mixed.Lmt"); // the name it had before it was emptied
    EXPECT_EQ(failure->reason, std::strerror(ENOENT));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(GetTextField(p.limitName), "");
}

TEST(CorrectionTable, UnsafeNamesNeverReachTheFileSystem) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    WriteFileBytes(dir.File("secret.lmt"), "id=0 freq=1 level=99\n");
    for (const std::string& name :
         {std::string(""), std::string("."), std::string(".."), std::string("../secret"),
          std::string("a/b"), std::string("a\\b"), std::string("a\nb"), std::string("\xFF\xFF")}) {
        EXPECT_FALSE(TablePath(folder, kLimitStandard, name).has_value()) << name;
        EXPECT_FALSE(WriteCorrectionTable(folder, kLimitStandard, name, {})) << name;
    }
    MessageRecorder messages;
    MeasurementParams p{};
    DataStore store;
    SetTextField(p.limitName, "../secret");
    const std::optional<TableLoadFailure> failure = LoadLimitStandard(p, store, folder);
    EXPECT_EQ(store.limits.limitFreq[0], 0.0f);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "打开限值标准文件失败");
    EXPECT_EQ(failure->reason, "no file may have this name");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(FilesIn(folder + "/sysdata"), std::vector<std::string>{});
    // A double-byte character whose second byte is a backslash is no separator.
    std::string cn = *Utf8ToCp936("乗"); // 0x81 0x5C
    ASSERT_EQ(cn[1], '\\');
    EXPECT_TRUE(TablePath(folder, kLimitStandard, cn).has_value());
}

TEST(CorrectionTable, LoadersFillTheTablesAndHandleFailures) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    std::string many = "limitfilename=Many\r\n";
    for (int i = 0; i < 120; ++i)
        many += "id=" + std::to_string(i) + " freq=" + std::to_string(i + 1) + " level=40\r\n";
    WriteFileBytes(folder + "/sysdata/Many.lmt", many);
    WriteFileBytes(folder + "/sysdata/Lisn.tdr",
                   "id=9 freq=0.15 level=0.5\nid=5 freq=30 level=0.7\n");
    WriteFileBytes(folder + "/sysdata/Av.atd", "id=0 freq=1 level=2\n");

    MessageRecorder messages;
    MeasurementParams p{};
    DataStore store;
    SetTextField(p.limitName, "Many");
    EXPECT_FALSE(LoadLimitStandard(p, store, folder).has_value());
    EXPECT_EQ(store.limits.limitFreq[99], 100.0f); // the first 100 points
    EXPECT_EQ(store.limits.limitFreq[kTablePoints], 0.0f);

    store.avTransducer.freq[1] = 77.0f; // not cleared by the loader
    SetTextField(p.avTransducerName, "Av");
    EXPECT_FALSE(LoadTransducer(kAvTransducer, p, store, folder)); // the PK/QP name is empty
    EXPECT_EQ(store.avTransducer.freq[0], 1.0f);
    EXPECT_EQ(store.avTransducer.freq[1], 77.0f);
    SetTextField(p.transducerName, "Lisn");
    EXPECT_FALSE(LoadTransducer(kPkQpTransducer, p, store, folder));
    EXPECT_EQ(store.pkqpTransducer.freq[1], 30.0f); // ids do not decide the slot
    EXPECT_EQ(store.pkqpTransducer.factor[0], 0.5f);
    EXPECT_TRUE(messages.texts.empty());

    SetTextField(p.transducerName, "Gone");
    SetTextField(p.avTransducerName, "Gone");
    for (TableKind kind : {kPkQpTransducer, kAvTransducer}) {
        const std::optional<TableLoadFailure> failure = LoadTransducer(kind, p, store, folder);
        ASSERT_TRUE(failure.has_value()) << kind;
        EXPECT_EQ(failure->kind, kind);
        EXPECT_EQ(failure->name, "Gone");
        EXPECT_EQ(failure->message, "打开传导因子文件失败");
        EXPECT_EQ(failure->reason, std::strerror(ENOENT));
    }
    EXPECT_EQ(GetTextField(p.transducerName), "");
    EXPECT_EQ(GetTextField(p.avTransducerName), "Gone");
    EXPECT_TRUE(messages.texts.empty());

    // No name: nothing is touched and nothing fails.
    MeasurementParams none{};
    DataStore untouched;
    EXPECT_FALSE(LoadLimitStandard(none, untouched, folder).has_value());
    EXPECT_TRUE(messages.texts.empty());
}

TEST(CorrectionTable, TheShippedLimitStandardsLoadAndGiveTheirLevels) {
    const std::string shipped = std::string(RAVUR_RESOURCES_DIR);
    struct Band {
        float f;
        double qp, av;
    };
    // On a step the lower limit applies; the sloped stretch of class B falls linearly
    // in log f: 66 - 10 lg(f/0.15)/lg(0.5/0.15) at f MHz (60.524 at 0.29 MHz, 60.243
    // at 0.3).
    const std::vector<Band> mainsB = {{0.15f, 66, 56},
                                      {0.29f, 60.524, 50.524},
                                      {0.3f, 60.243, 50.243},
                                      {0.5f, 56, 46},
                                      {1, 56, 46},
                                      {5, 56, 46},
                                      {5.00001f, 60, 50},
                                      {10, 60, 50},
                                      {30, 60, 50},
                                      {30.0001f, 0, 0},
                                      {0.1499f, 0, 0}};
    const std::vector<Band> mainsA = {{0.15f, 79, 66}, {0.3f, 79, 66}, {0.5f, 73, 60},
                                      {10, 73, 60},    {30, 73, 60},   {31, 0, 0}};
    auto radiated = [](double low, double high) {
        return std::vector<Band>{{30, low, low},         {100, low, low},   {230, low, low},
                                 {230.001f, high, high}, {500, high, high}, {1000, high, high}};
    };
    struct Standard {
        const char* name;
        std::vector<Band> bands;
    } standards[] = {
        {"CISPR32B-CE", mainsB},
        {"CISPR11B-CE", mainsB},
        {"FCC15B-CE", mainsB},
        {"CISPR32A-CE", mainsA},
        {"CISPR11A-CE", mainsA},
        {"FCC15A-CE", mainsA},
        {"CISPR32B-R10", radiated(30, 37)},
        {"CISPR11B-R10", radiated(30, 37)},
        {"CISPR32A-R10", radiated(40, 47)},
        {"CISPR11A-R10", radiated(40, 47)},
        {"CISPR32B-R3", radiated(40, 47)},
        {"CISPR32A-R3", radiated(50, 57)},
        {"FCC15B-R3",
         {{50, 40, 40},
          {88, 40, 40},
          {88.001f, 43.5, 43.5},
          {216, 43.5, 43.5},
          {500, 46, 46},
          {960, 46, 46},
          {980, 54, 54},
          {1000, 54, 54}}},
        {"FCC15A-R10",
         {{50, 39.1, 39.1},
          {88, 39.1, 39.1},
          {150, 43.5, 43.5},
          {216, 43.5, 43.5},
          {500, 46.4, 46.4},
          {960, 46.4, 46.4},
          {980, 49.5, 49.5},
          {1000, 49.5, 49.5}}},
    };
    EXPECT_EQ(ListCorrectionTables(shipped, kLimitStandard).size(), std::size(standards));
    MessageRecorder messages;
    for (const auto& s : standards) {
        MeasurementParams p{};
        DataStore store;
        SetTextField(p.limitName, s.name);
        ASSERT_FALSE(LoadLimitStandard(p, store, shipped).has_value()) << s.name;
        ASSERT_TRUE(messages.texts.empty()) << s.name;
        for (const Band& b : s.bands) {
            EXPECT_NEAR(LookupLimit(store.limits, b.f, kQpLine), b.qp, 0.025)
                << s.name << " " << b.f;
            EXPECT_NEAR(LookupLimit(store.limits, b.f, kAvLine), b.av, 0.025)
                << s.name << " " << b.f;
        }
    }
}

} // namespace

namespace {

// The file's own lines named as a standard of the library are held to it: a difference
// of more than 0.05 dB anywhere is noted, the lines still judge.
TEST(CorrectionTable, FileLinesNamedAsALibraryStandardAreHeldToIt) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    const std::string shipped =
        ReadFileBytes(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/CISPR32B-CE.lmt");
    WriteFileBytes(SysdataPath(folder, "CISPR32B-CE.lmt"), shipped);
    // The class B lines as a file carries them: one slope from 66 to 56 (46 to 56).
    const float own[][2] = {{0.15f, 66}, {0.15f, 56}, {0.5f, 56}, {5, 60}, {30, 60},
                            {0.15f, 56}, {0.15f, 46}, {0.5f, 46}, {5, 50}, {30, 50}};
    struct Case {
        const char* what;
        const char* name;
        float avAbove5; // the AV line's level from 5 MHz
        LimitOrigin origin;
        std::optional<double> difference;
    } cases[] = {
        {"the same curve", "CISPR32B-CE", 50, LimitOrigin::File, std::nullopt},
        {"1.5 dB higher above 5 MHz", "CISPR32B-CE", 51.5f, LimitOrigin::File, 1.5},
        {"a name of the user's own", "MyClassB", 51.5f, LimitOrigin::File, std::nullopt},
        {"the file's lines not in force", "CISPR32B-CE", 51.5f, LimitOrigin::CommandLine,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore store;
        for (int i = 0; i < 10; ++i) {
            store.limits.limitFreq[i] = own[i][0];
            store.limits.limitLevel[i] = own[i][1];
        }
        store.limits.limitLevel[8] = c.avAbove5;
        store.limitGrounds.origin = c.origin;
        store.limitGrounds.fileHasLines = true;
        store.limitGrounds.fileLinesName = c.name;
        CompareFileLinesWithLibrary(folder, store);
        ASSERT_EQ(store.limitGrounds.libraryDifference.has_value(), c.difference.has_value());
        if (c.difference) {
            EXPECT_NEAR(*store.limitGrounds.libraryDifference, *c.difference, 1e-6);
        }
    }
}

} // namespace
