#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Messages.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "support/TestSupport.h"

namespace {

std::string Bytes(const MeasurementParams& p) {
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

// A record in which every byte is set, so that a default shows where it is stored.
MeasurementParams Filled() {
    MeasurementParams p;
    std::memset(&p, 0x5A, sizeof p);
    return p;
}

// The start-up order of the settings; a write-back that failed is returned.
std::optional<WriteFailure> StartUp(MeasurementParams& p, TestHeader& h,
                                    const std::string& folder) {
    applyDefaults(p, h);
    std::optional<WriteFailure> failure = loadParamFile(p, folder);
    applyDefaults(p, h);
    return failure;
}

TEST(ApplyDefaults, SetsTheDefaultsAndLeavesTheRest) {
    MeasurementParams p = Filled();
    TestHeader h;
    std::memset(&h, 'x', sizeof h);
    applyDefaults(p, h);

    EXPECT_EQ(+p.detectorMode, 2);
    EXPECT_EQ(+p.logFreqAxis, 1);
    EXPECT_EQ(+p.measureTimeMs, 30);
    EXPECT_EQ(+p.levelUnit, 0);
    EXPECT_EQ(+p.storedInt36, 6);
    EXPECT_EQ(+p.storedDouble422, 40.1);
    EXPECT_EQ(+p.storedDouble438, -20.0);
    EXPECT_EQ(+p.startFreq, 0.15);
    EXPECT_EQ(+p.stopFreq, 30.0);
    EXPECT_EQ(+p.freqStep, 0.0);
    EXPECT_EQ(+p.levelTop, 100.0);
    EXPECT_EQ(+p.levelBottom, 0.0);
    EXPECT_EQ(+p.storedTable553[3][9], 0.0);
    EXPECT_EQ(+p.transducerName[0], 0);
    EXPECT_EQ(+p.remark[0], 0);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(+p.rangeStart[k] + p.rangeStop[k] + p.rangeStep[k], 0.0);

    // Not set: the survivors of a start-up keep their bytes.
    MeasurementParams f = Filled();
    EXPECT_EQ(std::memcmp(p.limitName, f.limitName, 13), 0);
    EXPECT_EQ(std::memcmp(p.avTransducerName, f.avTransducerName, 13), 0);
    EXPECT_EQ(std::memcmp(p.operatorName, f.operatorName, 4 * 13), 0);
    EXPECT_EQ(std::memcmp(p.storedBytes873, f.storedBytes873, 8), 0);
    EXPECT_EQ(std::memcmp(&p.rangeStart[2], &f.rangeStart[2], 16), 0);
    EXPECT_EQ(std::memcmp(&p.rangeStep[2], &f.rangeStep[2], 16), 0);

    // The header: seven texts emptied, ttime and remark kept, detector quasi-peak.
    EXPECT_EQ(h.operatorName[0], 0);
    EXPECT_EQ(h.limitLabel[0], 0);
    EXPECT_EQ(h.transducerLabel[0], 0);
    EXPECT_EQ(h.testtime[0], 0);
    EXPECT_EQ(h.ttime[0], 'x');
    EXPECT_EQ(h.remark[0], 'x');
    EXPECT_EQ(h.detector, 1);
}

TEST(ParamFile, FirstStartCreatesTheDefaultRecord) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    MeasurementParams p{};
    TestHeader h{};
    StartUp(p, h, folder);

    std::string file = ReadFileBytes(folder + "/sysdata/param.bin");
    ASSERT_EQ(file.size(), 977u);
    MeasurementParams expected{};
    TestHeader eh{};
    applyDefaults(expected, eh);
    EXPECT_EQ(file, Bytes(expected));
    EXPECT_EQ(GetTextField(p.limitName), "");
}

TEST(ParamFile, DefaultedFieldsDoNotSurviveARestartButTheOthersDo) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    MeasurementParams saved{};
    TestHeader h{};
    applyDefaults(saved, h);
    saved.logFreqAxis = 0;
    saved.levelTop = 80.0;
    saved.detectorMode = 1;
    saved.levelUnit = 2;
    SetTextField(saved.limitName, "ClassB");
    SetTextField(saved.transducerName, "LISN");
    SetTextField(saved.avTransducerName, "AVLISN");
    SetTextField(saved.operatorName, "Li");
    SetTextField(saved.testorgan, "Lab");
    SetTextField(saved.eut, "Monitor");
    SetTextField(saved.testplace, "Room1");
    saved.rangeStart[1] = 30.0;  // range 3
    saved.rangeStart[3] = 200.0; // range 5
    saveParamFile(saved, folder);

    MeasurementParams p{};
    StartUp(p, h, folder);
    EXPECT_EQ(+p.logFreqAxis, 1);
    EXPECT_EQ(+p.levelTop, 100.0);
    EXPECT_EQ(+p.detectorMode, 2);
    EXPECT_EQ(+p.levelUnit, 0);
    EXPECT_EQ(GetTextField(p.transducerName), "");
    EXPECT_EQ(+p.rangeStart[1], 0.0);
    EXPECT_EQ(GetTextField(p.limitName), "ClassB");
    EXPECT_EQ(GetTextField(p.avTransducerName), "AVLISN");
    EXPECT_EQ(GetTextField(p.operatorName), "Li");
    EXPECT_EQ(GetTextField(p.testorgan), "Lab");
    EXPECT_EQ(GetTextField(p.eut), "Monitor");
    EXPECT_EQ(GetTextField(p.testplace), "Room1");
    EXPECT_EQ(+p.rangeStart[3], 200.0);
}

TEST(ParamFile, AShortFileReplacesTheFirstBytesAndIsWrittenBackAtOnce) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    std::string path = folder + "/sysdata/param.bin";
    // 120 bytes: up to and into limitName ("Std" at offset 102).
    std::string shortFile(120, '\0');
    shortFile[4] = 1; // detectorMode 1
    std::memcpy(&shortFile[102], "Std", 3);
    WriteFileBytes(path, shortFile);

    MeasurementParams p{};
    TestHeader h{};
    applyDefaults(p, h);
    loadParamFile(p, folder);
    EXPECT_EQ(+p.detectorMode, 1);
    EXPECT_EQ(GetTextField(p.limitName), "Std");
    EXPECT_EQ(+p.stopFreq, 30.0); // beyond the file: the default stays

    std::string rewritten = ReadFileBytes(path);
    ASSERT_EQ(rewritten.size(), 977u);
    EXPECT_EQ(rewritten, Bytes(p));
}

TEST(ParamFile, ALongerFileIsReadForTheRecordAndNotRewrittenAtStart) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    std::string path = folder + "/sysdata/param.bin";
    MeasurementParams original{};
    TestHeader h{};
    applyDefaults(original, h);
    SetTextField(original.eut, "TV");
    std::string longer = Bytes(original) + "trailing bytes";
    WriteFileBytes(path, longer);

    MeasurementParams p{};
    StartUp(p, h, folder);
    EXPECT_EQ(GetTextField(p.eut), "TV");
    EXPECT_EQ(ReadFileBytes(path), longer);

    saveParamFile(p, folder);
    EXPECT_EQ(ReadFileBytes(path).size(), 977u);
}

TEST(ParamFile, TakesAnyBytesAndReadsTextsWithoutTerminatorWithinTheirWidth) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    std::string bytes(977, 'A'); // no text field has a terminating zero
    WriteFileBytes(folder + "/sysdata/param.bin", bytes);
    MeasurementParams p{};
    TestHeader h{};
    StartUp(p, h, folder);
    EXPECT_EQ(GetTextField(p.limitName), std::string(13, 'A'));
    EXPECT_EQ(GetTextField(p.remark), ""); // defaulted
}

TEST(ParamFile, NoSysdataFolderIsSilent) {
    TempDir dir;
    MessageRecorder messages;
    MeasurementParams p{};
    TestHeader h{};
    EXPECT_FALSE(StartUp(p, h, dir.path()).has_value());
    EXPECT_FALSE(saveParamFile(p, dir.path()).has_value());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(+p.stopFreq, 30.0);
    EXPECT_FALSE(FileExists(dir.path() + "/sysdata"));
}

// The close of a window writes back only the fields it changed, field by field (each
// element of the scan ranges on its own), over what another window saved meanwhile;
// a window that changed nothing writes nothing.
TEST(ParamFile, TheCloseWritesBackOnlyTheFieldsTheWindowChanged) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    const std::string path = folder + "/sysdata/param.bin";
    MeasurementParams atStart{};
    TestHeader h{};
    applyDefaults(atStart, h);
    SetTextField(atStart.eut, "A");
    saveParamFile(atStart, folder);

    MeasurementParams other = atStart; // another window's close
    SetTextField(other.eut, "B");
    SetTextField(other.operatorName, "X");
    other.rangeStep[3] = 5.0;
    saveParamFile(other, folder);
    const std::string othersFile = ReadFileBytes(path);

    saveParamChanges(atStart, atStart, folder);
    EXPECT_TRUE(ReadFileBytes(path) == othersFile) << "a window that changed nothing wrote";

    MeasurementParams mine = atStart;
    mine.levelTop = 80.0;
    mine.rangeStep[2] = 7.0;
    SetTextField(mine.limitName, "L");
    saveParamChanges(mine, atStart, folder);
    MeasurementParams after{};
    ASSERT_EQ(readParamFile(after, folder), kParamFileSize);
    EXPECT_EQ(GetTextField(after.eut), "B");
    EXPECT_EQ(GetTextField(after.operatorName), "X");
    EXPECT_EQ(double{after.rangeStep[3]}, 5.0);
    EXPECT_EQ(double{after.rangeStep[2]}, 7.0);
    EXPECT_EQ(double{after.levelTop}, 80.0);
    EXPECT_EQ(GetTextField(after.limitName), "L");
    EXPECT_EQ(FilesIn(folder + "/sysdata"), std::vector<std::string>{"param.bin"});
}

TEST(ParamFile, AFailedSaveKeepsTheOldFileAndSaysSo) {
    TempDir dir;
    std::string folder = dir.MakeWorkingFolder();
    MeasurementParams p{};
    TestHeader h{};
    applyDefaults(p, h);
    SetTextField(p.eut, "Old");
    saveParamFile(p, folder);
    std::string before = ReadFileBytes(folder + "/sysdata/param.bin");

    MessageRecorder messages;
    SetTextField(p.eut, "New");
    MeasurementParams atStart = p;
    SetTextField(atStart.eut, "Old");
    std::optional<WriteFailure> failures[3];
    {
        FileSizeLimit fullDisk(100);
        failures[0] = saveParamFile(p, folder);
        failures[1] = saveParamChanges(p, atStart, folder);
        ::unlink((folder + "/sysdata/param.bin").c_str());
        TestHeader hq{};
        MeasurementParams q{};
        failures[2] = StartUp(q, hq, folder); // the write-back of a missing file
    }
    for (const std::optional<WriteFailure>& failure : failures) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, folder + "/sysdata/param.bin");
        EXPECT_EQ(failure->errorNumber, EFBIG);
        // What the window makes of it: the fixed text, then the file and why.
        EXPECT_EQ(SaveFailedText(failure->path, failure->errorNumber),
                  "保存文件失败\n" + folder + "/sysdata/param.bin：文件超出了允许的大小");
    }
    EXPECT_TRUE(messages.texts.empty());
    WriteFileBytes(folder + "/sysdata/param.bin", before);
    EXPECT_FALSE(saveParamChanges(atStart, atStart, folder).has_value()); // nothing to write
    EXPECT_EQ(ReadFileBytes(folder + "/sysdata/param.bin"), before);
    EXPECT_EQ(FilesIn(folder + "/sysdata"), std::vector<std::string>{"param.bin"});
}

TEST(ParamFile, AReadOnlyOrOddParamFileIsLeftAsItIsWithoutAWord) {
    TempDir dir;
    const std::string folder = dir.MakeWorkingFolder();
    dir.OpenToEveryone();
    const std::string path = folder + "/sysdata/param.bin";
    MeasurementParams p{};
    TestHeader h{};
    applyDefaults(p, h);
    SetTextField(p.eut, "Old");
    saveParamFile(p, folder);
    const std::string before = ReadFileBytes(path);
    ::chmod(path.c_str(), 0444);

    // As a user who may not write the file: the close writes nothing and says nothing,
    // as for a file that cannot be created.
    EXPECT_TRUE(AsOrdinaryUser([&] {
        MessageRecorder messages;
        MeasurementParams q = p;
        SetTextField(q.eut, "New");
        return !saveParamFile(q, folder).has_value() && messages.texts.empty();
    }));
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FilesIn(folder + "/sysdata"), std::vector<std::string>{"param.bin"});

    // A named pipe or a folder in its place neither hangs the start-up nor is replaced.
    for (bool pipe : {true, false}) {
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        ASSERT_EQ(pipe ? ::mkfifo(path.c_str(), 0644) : ::mkdir(path.c_str(), 0755), 0);
        ::alarm(20);
        MessageRecorder messages;
        MeasurementParams q{};
        TestHeader hq{};
        const bool startUpFailed = StartUp(q, hq, folder).has_value();
        const bool saveFailed = saveParamFile(q, folder).has_value();
        ::alarm(0);
        EXPECT_FALSE(startUpFailed);
        EXPECT_FALSE(saveFailed);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(+q.stopFreq, 30.0);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    }
}

} // namespace
