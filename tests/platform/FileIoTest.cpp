#include <gtest/gtest.h>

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

TEST(ForEachLine, HandsOverLinesOfAnyLengthWithoutTheirLineEnds) {
    TempDir dir;
    // A line far longer than one read, a CR LF that straddles the reads, an empty
    // line and a last line without a line end.
    std::string longLine(3'000'000, 'x');
    std::string pad(1 << 20, 'y');
    pad.back() = '\r'; // the CR ends the first read, its LF starts the next
    std::string text = pad + "\n" + longLine + "\r\n\nlast";
    WriteFileBytes(dir.File("t.txt"), text);

    auto lines = LinesOfFile(dir.File("t.txt"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], pad.substr(0, pad.size() - 1));
    EXPECT_EQ(lines[1], longLine);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "last");

    std::vector<std::string> fromMemory;
    ForEachLine(std::string_view(text), [&](std::string_view l) { fromMemory.emplace_back(l); });
    EXPECT_EQ(fromMemory, lines);
}

TEST(InputFile, RefusesMissingFilesAndFolders) {
    TempDir dir;
    InputFile file;
    EXPECT_FALSE(file.Open(dir.File("missing")));
    EXPECT_FALSE(file.error().empty());
    EXPECT_FALSE(file.Open(dir.path()));
    EXPECT_FALSE(file.IsOpen());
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

} // namespace
