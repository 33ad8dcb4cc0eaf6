#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Room set aside before the writes, more or less than they fill: the file is what was
// written, and no byte more.
TEST(SafeFileWriter, AFileWithRoomSetAsideIsWhatWasWritten) {
    struct Case {
        std::uint64_t reserved;
        std::size_t written;
    };
    const Case cases[] = {{1u << 20, 3}, {1u << 20, 0}, {4096, 4096}, {2, 300'000}, {0, 5}};
    TempDir dir;
    const std::string target = dir.File("out.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reserved) + " reserved, " + std::to_string(c.written) +
                     " written");
        std::string data(c.written, 'x');
        for (std::size_t i = 0; i < data.size(); i += 7)
            data[i] = static_cast<char>('a' + i % 26);
        SafeFileWriter writer(target);
        ASSERT_TRUE(writer.Open());
        writer.Reserve(c.reserved);
        writer.Write(data);
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(ReadFileBytes(target), data);
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"out.csv"});
    }
}

// Under a limit of the file's size that the text stays within, room asked for beyond it
// neither ends the process (the signal of the limit is left as it is) nor the write.
TEST(SafeFileWriter, RoomBeyondAFileSizeLimitIsNotAskedFor) {
    TempDir dir;
    const std::string target = dir.File("out.csv");
    EXPECT_TRUE(InAChild([&] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 << 10;
        setrlimit(RLIMIT_FSIZE, &limit);
        SafeFileWriter writer(target);
        if (!writer.Open())
            return false;
        writer.Reserve(1u << 20);
        writer.Write(std::string(1000, 'y'));
        return writer.Commit();
    }));
    EXPECT_EQ(ReadFileBytes(target), std::string(1000, 'y'));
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
    ASSERT_EQ(::symlink("pipe", dir.File("to-pipe").c_str()), 0);
    Deadline deadline(20);
    for (const char* name : {"pipe", "folder", "to-pipe"}) {
        bool created = true;
        EXPECT_FALSE(WriteFileSafely(dir.File(name), "x", &created)) << name;
        EXPECT_FALSE(created) << name;
    }
    // A device, through a link: as a user who could not replace the device even if
    // the check failed, so that a fault here never touches the machine's own files.
    dir.OpenToEveryone();
    ASSERT_EQ(::symlink("/dev/null", dir.File("device").c_str()), 0);
    EXPECT_TRUE(AsOrdinaryUser([&] {
        bool created = true;
        return !WriteFileSafely(dir.File("device"), "x", &created) && !created && errno == ENOTSUP;
    }));
    struct stat st {};
    EXPECT_TRUE(::lstat(dir.File("pipe").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(::lstat(dir.File("folder").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_EQ(FilesIn(dir.path()),
              (std::vector<std::string>{"device", "folder", "pipe", "to-pipe"}));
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

constexpr uid_t kNobody = 65534;
constexpr uid_t kAnotherUser = 1; // neither the ordinary user of the tests nor root

// A link is followed only when it is the writer's own or root's, or stands in a folder
// that no one but the writer may write: a link another user planted in a folder open to
// them is refused as a file that cannot be written, and the file it points to stays.
TEST(SafeFileWriter, FollowsOnlyLinksNoOtherUserCouldHavePlanted) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "links of other users can only be made as root";
    TempDir dir;
    dir.OpenToEveryone(); // anyone may plant a link here
    const std::string victim = dir.File("victim");
    ASSERT_EQ(::mkdir(dir.File("private").c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.File("private").c_str(), kNobody, kNobody), 0);
    struct Case {
        const char* link;
        uid_t linkOwner;
        bool asRoot; // else as the ordinary user
        bool followed;
    } cases[] = {
        {"planted", kAnotherUser, false, false},    // another user's, in an open folder
        {"planted-for-root", kNobody, true, false}, // the ordinary user's, root saving
        {"root's", 0, false, true},
        {"own", kNobody, false, true},
        {"private/another's", kAnotherUser, false, true}, // in the writer's own folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        WriteFileBytes(victim, "kept");
        ::chmod(victim.c_str(), 0666);
        const std::string link = dir.File(c.link);
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const auto save = [&] {
            bool created = true;
            const bool written = WriteFileSafely(link, "replaced", &created);
            return c.followed ? written : !written && !created && errno == EACCES;
        };
        EXPECT_TRUE(c.asRoot ? save() : AsOrdinaryUser(save));
        EXPECT_EQ(ReadFileBytes(victim), c.followed ? "replaced" : "kept");
        struct stat st {};
        EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
        ::unlink(link.c_str());
    }
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"private", "victim"}));
    EXPECT_TRUE(FilesIn(dir.File("private")).empty());
}

// The temporary is made in the target's folder by the folder's descriptor, so only the
// limit on a name applies to it: a short name at the end of a path near the system's
// limit is written like any other.
TEST(SafeFileWriter, WritesAShortNameAtTheEndOfAPathNearTheLimit) {
    TempDir dir;
    std::string folder = dir.path();
    const std::size_t want = 4092 - 2; // the folder, then "/x"
    while (folder.size() < want) {
        const std::size_t room = want - folder.size() - 1;
        const std::size_t part = room > 200 ? 200 : room;
        if (part == 0)
            break;
        folder += "/" + std::string(part, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << std::strerror(errno);
    }
    const std::string target = folder + "/x";
    ASSERT_EQ(target.size(), 4092u);
    EXPECT_TRUE(WriteFileSafely(target, "first")) << std::strerror(errno);
    EXPECT_TRUE(WriteFileSafely(target, "second")) << std::strerror(errno);
    EXPECT_EQ(ReadFileBytes(target), "second");
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"x"});
}

// A save killed before its rename leaves its temporary; the next save into the folder
// removes it once its process has ended. The temporaries of processes that still run
// (a save under way) and files of other names stay.
TEST(SafeFileWriter, RemovesTemporariesLeftByKilledSaves) {
    TempDir dir;
    const std::string target = dir.File("m.bsa");
    WriteFileBytes(target, "old");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFileWriter writer(target);
        if (writer.Open()) {
            writer.Write(std::string(200'000, 'k'));
            ::raise(SIGKILL); // as kill -9 in the middle of the save
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::vector<std::string> left = FilesIn(dir.path());
    ASSERT_EQ(left.size(), 2u); // the file and the temporary of the killed save
    const std::string running = ".ravur-" + std::to_string(::getpid()) + "-abcdef";
    for (const std::string& name : {running, std::string(".ravur-abcdef"), std::string(".ravur")})
        WriteFileBytes(dir.File(name), "kept");

    ASSERT_TRUE(WriteFileSafely(target, "new"));
    EXPECT_EQ(ReadFileBytes(target), "new");
    std::vector<std::string> kept{".ravur", ".ravur-abcdef", running, "m.bsa"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FilesIn(dir.path()), kept);
}

// The permissions of a new file are the user's usual ones, set without changing the
// process's file mode mask, and the temporary is not inherited by programs the process
// starts.
TEST(SafeFileWriter, NewFilesTakeTheUsersMaskAndTheTemporaryClosesOnExec) {
    TempDir dir;
    const mode_t old = ::umask(027);
    SafeFileWriter writer(dir.File("new.bsa"));
    ASSERT_TRUE(writer.Open());
    bool sawTemporary = false;
    for (const std::string& fd : FilesIn("/proc/self/fd")) {
        std::error_code ec;
        const std::string to = std::filesystem::read_symlink("/proc/self/fd/" + fd, ec).string();
        if (to.find("/.ravur-") == std::string::npos)
            continue;
        sawTemporary = true;
        EXPECT_NE(::fcntl(std::stoi(fd), F_GETFD) & FD_CLOEXEC, 0);
    }
    EXPECT_TRUE(sawTemporary);
    writer.Write("x");
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(::umask(old), 027u);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("new.bsa").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A new file only: no name that is there already is taken, a link least of all, and
// two writers of the same new name leave the first one's file.
TEST(SafeFileWriter, ANewFileNeverTakesTheNameOfOneThere) {
    TempDir dir;
    WriteFileBytes(dir.File("other"), "someone's");
    ASSERT_EQ(::symlink(dir.File("other").c_str(), dir.File("link").c_str()), 0);
    WriteFileBytes(dir.File("file"), "there");
    for (const char* name : {"link", "file"}) {
        errno = 0;
        EXPECT_FALSE(
            WriteFileSafely(dir.File(name), "x", nullptr, SafeFileWriter::Target::CreateNew))
            << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    SafeFileWriter first(dir.File("new"), SafeFileWriter::Target::CreateNew);
    SafeFileWriter second(dir.File("new"), SafeFileWriter::Target::CreateNew);
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(second.Open());
    first.Write("first");
    second.Write("second");
    EXPECT_TRUE(first.Commit());
    EXPECT_FALSE(second.Commit());
    EXPECT_EQ(ReadFileBytes(dir.File("new")), "first");
    EXPECT_EQ(ReadFileBytes(dir.File("other")), "someone's");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"file", "link", "new", "other"}));
}

} // namespace
