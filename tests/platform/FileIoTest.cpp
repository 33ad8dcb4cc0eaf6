#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIo.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> LinesOfFile(const std::string& path) {
    InputFile file;
    EXPECT_TRUE(file.Open(path));
    std::vector<std::string> lines;
    ForEachLine(file, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string> LinesOfBuffer(std::string_view text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

TEST(ForEachLine, HandsOverLinesWithoutTheirLineEndsAndCutsOverlongOnes) {
    TempDir dir;
    // A CR LF that straddles the reads, a line longer than one read, empty lines and a
    // last line without a line end.
    std::string pad(1 << 20, 'y');
    pad.back() = '\r'; // the CR ends the first read, its LF starts the next
    std::string longLine(3'000'000, 'x');
    longLine[kMaxLineBytes - 1] = '\r'; // not a line end: it stays in the part kept
    std::string text = pad + "\n" + longLine + "\r\n\n" + std::string(kMaxLineBytes, 'z') + "\r\n" +
                       std::string(kMaxLineBytes + 1, 'w') + "\nlast";
    WriteFileBytes(dir.File("t.txt"), text);

    auto lines = LinesOfFile(dir.File("t.txt"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], pad.substr(0, pad.size() - 1));
    EXPECT_EQ(lines[1], longLine.substr(0, kMaxLineBytes));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], std::string(kMaxLineBytes, 'z'));
    EXPECT_EQ(lines[4], std::string(kMaxLineBytes, 'w'));
    EXPECT_EQ(lines[5], "last");
    EXPECT_EQ(LinesOfBuffer(text), lines);

    // A file that ends inside an overlong line.
    const std::string endsLong = "a\n" + std::string(5'000'000, 'v');
    WriteFileBytes(dir.File("u.txt"), endsLong);
    const std::vector<std::string> expected{"a", std::string(kMaxLineBytes, 'v')};
    EXPECT_EQ(LinesOfFile(dir.File("u.txt")), expected);
    EXPECT_EQ(LinesOfBuffer(endsLong), expected);
}

TEST(ForEachLine, StopsWhenTheCallbackSaysSo) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 300'000; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteFileBytes(dir.File("t.txt"), text);
    InputFile file;
    ASSERT_TRUE(file.Open(dir.File("t.txt")));
    int seen = 0;
    EXPECT_FALSE(ForEachLine(file, [&](std::string_view line) {
        ++seen;
        return line != "line 200000";
    }));
    EXPECT_EQ(seen, 200'001);
    EXPECT_TRUE(ForEachLine(std::string_view(text), [](std::string_view) { return true; }));
}

// Ends the test program instead of letting it wait for good.
class Deadline final {
  public:
    explicit Deadline(unsigned seconds) { ::alarm(seconds); }
    ~Deadline() { ::alarm(0); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
};

TEST(InputFile, RefusesWhatIsNotARegularFileAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    Deadline deadline(20); // a pipe opened for reading would wait for a writer
    for (const std::string& path : {dir.File("missing"), dir.path(), dir.File("pipe"),
                                    std::string("/dev/zero"), std::string("/dev/null")}) {
        InputFile file;
        EXPECT_FALSE(file.Open(path)) << path;
        EXPECT_FALSE(file.error().empty()) << path;
        EXPECT_FALSE(file.IsOpen()) << path;
    }
}

TEST(SafeFileWriter, ReplacesTheFileOnlyWhenEverythingWasWritten) {
    TempDir dir;
    std::string target = dir.File("data.bsa");
    WriteFileBytes(target, "old contents");

    EXPECT_TRUE(WriteFileSafely(target, "new contents"));
    EXPECT_EQ(ReadFileBytes(target), "new contents");

    {
        FileSizeLimit fullDisk(1000);
        bool created = false;
        EXPECT_FALSE(WriteFileSafely(target, std::string(200'000, 'z'), &created));
        EXPECT_TRUE(created);
    }
    EXPECT_EQ(ReadFileBytes(target), "new contents");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"data.bsa"}); // no temporary left

    bool created = true;
    EXPECT_FALSE(WriteFileSafely(dir.File("no/such/folder/x"), "x", &created));
    EXPECT_FALSE(created);
}

TEST(SafeFileWriter, KeepsThePermissionBitsOfTheFileItReplaces) {
    TempDir dir;
    const std::string target = dir.File("m.bsa");
    WriteFileBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(WriteFileSafely(target, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeFileWriter, AReadOnlyFileIsNotReplaced) {
    TempDir dir;
    dir.OpenToEveryone();
    const std::string target = dir.File("m.bsa");
    WriteFileBytes(target, "the user's file");
    ::chmod(target.c_str(), 0444);
    // As a user without write permission on the file, in a folder where the user may
    // create files: the file stays, and the failure is the one of a file that cannot
    // be created.
    EXPECT_TRUE(AsOrdinaryUser([&] {
        bool created = true;
        return !WriteFileSafely(target, "replaced", &created) && !created;
    }));
    EXPECT_EQ(ReadFileBytes(target), "the user's file");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"m.bsa"});
}

TEST(SafeFileWriter, WhatIsNotARegularFileIsNotReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.File("device").c_str()), 0);
    Deadline deadline(20);
    for (const char* name : {"pipe", "folder", "device"}) {
        bool created = true;
        EXPECT_FALSE(WriteFileSafely(dir.File(name), "x", &created)) << name;
        EXPECT_FALSE(created) << name;
    }
    struct stat st {};
    EXPECT_TRUE(::lstat(dir.File("pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(::lstat(dir.File("folder").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"device", "folder", "pipe"}));
}

TEST(SafeFileWriter, WritesThroughASymbolicLinkAndLeavesItALink) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("data").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("links").c_str(), 0700), 0);
    WriteFileBytes(dir.File("data/m.bsa"), "old");
    ::chmod(dir.File("data/m.bsa").c_str(), 0604);
    // A relative link to a link to the file, and a link to a file not yet made.
    ASSERT_EQ(::symlink("../data/m.bsa", dir.File("links/direct").c_str()), 0);
    ASSERT_EQ(::symlink("direct", dir.File("links/m.bsa").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("data/new.bsa").c_str(), dir.File("links/new.bsa").c_str()), 0);

    ASSERT_TRUE(WriteFileSafely(dir.File("links/m.bsa"), "new"));
    ASSERT_TRUE(WriteFileSafely(dir.File("links/new.bsa"), "made"));
    EXPECT_EQ(ReadFileBytes(dir.File("data/m.bsa")), "new");
    EXPECT_EQ(ReadFileBytes(dir.File("data/new.bsa")), "made");
    struct stat st {};
    for (const char* link : {"links/m.bsa", "links/direct", "links/new.bsa"})
        EXPECT_TRUE(::lstat(dir.File(link).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << link;
    ASSERT_EQ(::stat(dir.File("data/m.bsa").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // The temporary files were made beside the target and are gone.
    EXPECT_EQ(FilesIn(dir.File("data")), (std::vector<std::string>{"m.bsa", "new.bsa"}));
    EXPECT_EQ(FilesIn(dir.File("links")), (std::vector<std::string>{"direct", "m.bsa", "new.bsa"}));

    // Links that go round in circles lead nowhere.
    ASSERT_EQ(::symlink("b", dir.File("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", dir.File("b").c_str()), 0);
    EXPECT_FALSE(WriteFileSafely(dir.File("a"), "x"));
}

TEST(SafeFileWriter, WritesFilesWhoseNamesAreNearTheSystemsLimit) {
    // Names up to the limit can be created, so they can be saved: directly, and through
    // a link whose own short name says nothing of the length of the file's.
    for (std::size_t length : {250u, 255u}) {
        SCOPED_TRACE(length);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.File("data").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(dir.File("links").c_str(), 0700), 0);
        const std::string name(length, 'n');
        const std::string target = dir.File("data/" + name);
        WriteFileBytes(target, "old");
        ASSERT_EQ(::symlink(target.c_str(), dir.File("links/short").c_str()), 0);

        EXPECT_TRUE(WriteFileSafely(target, "direct"));
        EXPECT_EQ(ReadFileBytes(target), "direct");
        EXPECT_TRUE(WriteFileSafely(dir.File("links/short"), "through the link"));
        EXPECT_EQ(ReadFileBytes(target), "through the link");
        EXPECT_EQ(FilesIn(dir.File("data")), std::vector<std::string>{name});
        EXPECT_EQ(FilesIn(dir.File("links")), std::vector<std::string>{"short"});
    }
}

// The command line tells the user why a write failed: errno says it when the write
// gives up, whichever step failed.
TEST(SafeFileWriter, AFailedWriteLeavesTheReasonInErrno) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    Deadline deadline(20);
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.File("no/such/folder/x"), ENOENT},
        {dir.File("folder"), EISDIR},
        {dir.File("pipe"), ENOTSUP},
        {dir.File(std::string(256, 'n')), ENAMETOOLONG},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        EXPECT_FALSE(WriteFileSafely(c.path, "x"));
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    {
        FileSizeLimit fullDisk(1000);
        errno = 0;
        EXPECT_FALSE(WriteFileSafely(dir.File("big"), std::string(200'000, 'z')));
        EXPECT_EQ(errno, EFBIG) << std::strerror(errno);
    }
    // A file the user may not write, in a folder where the user may create files.
    dir.OpenToEveryone();
    const std::string readOnly = dir.File("read-only");
    WriteFileBytes(readOnly, "kept");
    ::chmod(readOnly.c_str(), 0444);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        errno = 0;
        return !WriteFileSafely(readOnly, "x") && errno == EACCES;
    }));
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"folder", "pipe", "read-only"}));
}

} // namespace
