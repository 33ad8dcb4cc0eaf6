// The working folder where the current folder has no sysdata: the window prepares the
// user's own folder the first time and uses it; the command line reads it, or the
// shipped standards where it has none, and makes nothing.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/WorkingFolder.h"
#include "support/TestSupport.h"

namespace {

std::string ShippedFolder() {
    return std::string(RAVUR_RESOURCES_DIR) + "/sysdata";
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(CommandLineFolder, TakesTheFirstOfCurrentUsersAndShippedThatHasSysdata) {
    TempDir dir;
    const std::string withSysdata = dir.File("here");
    const std::string bare = dir.File("bare");
    const std::string user = dir.File("user");
    const std::string userWithout = dir.File("user-without");
    const std::string shipped = dir.File("share/ravur");
    const std::string shippedWithout = dir.File("share-without");
    for (const std::string& f : {withSysdata + "/sysdata", bare, user + "/sysdata", userWithout,
                                 shipped + "/sysdata", shippedWithout})
        std::filesystem::create_directories(f);
    const struct {
        const char* name;
        std::string current, user, shipped, chosen;
    } cases[] = {
        {"current with sysdata", withSysdata, user, shipped, withSysdata},
        {"current without, user's prepared", bare, user, shipped, user},
        {"current without, user's folder without sysdata", bare, userWithout, shipped, shipped},
        {"current without, no user's folder", bare, dir.File("none"), shipped, shipped},
        {"current without, no home", bare, "", shipped, shipped},
        {"current that cannot be told", "", userWithout, shipped, shipped},
        {"current that cannot be told, user's prepared", "", user, shipped, user},
        {"no shipped standards", bare, userWithout, "", bare},
        {"shipped folder without sysdata", bare, userWithout, shippedWithout, bare},
        {"no sysdata anywhere, no home", bare, "", "", bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseCommandLineFolder(c.current, c.user, c.shipped), c.chosen);
    }
    // Reading makes nothing.
    EXPECT_FALSE(FileExists(dir.File("none")));
    EXPECT_TRUE(FilesIn(userWithout).empty());
    EXPECT_TRUE(FilesIn(shippedWithout).empty());
    EXPECT_TRUE(FilesIn(shipped + "/sysdata").empty());
}

// A program run from its build tree has the source tree's standards for its shipped ones.
TEST(CommandLineFolder, TheShippedFolderIsTheOneThatHoldsTheShippedSysdata) {
    EXPECT_EQ(ShippedWorkingFolder(), RAVUR_RESOURCES_DIR);
    EXPECT_EQ(ShippedSysdataFolder(), ShippedFolder());
}

TEST(WindowFolder, PreparesTheUsersFolderOnceAndThenUsesItAsItIs) {
    TempDir dir;
    const std::string current = dir.File("empty");
    ASSERT_EQ(::mkdir(current.c_str(), 0755), 0);
    // The data folder of a fresh account: none of it is there yet.
    const std::string user = dir.File("home/.local/share/ravur");

    const WindowWorkingFolder first = PrepareWindowWorkingFolder(current, user);
    EXPECT_EQ(first.folder, user);
    EXPECT_EQ(first.user, user);
    EXPECT_TRUE(first.prepared);
    EXPECT_EQ(first.error, "");
    EXPECT_EQ(FilesIn(user + "/sysdata"), FilesIn(ShippedFolder()));
    EXPECT_EQ(ReadFileBytes(user + "/sysdata/CISPR32B-CE.lmt"),
              ReadFileBytes(ShippedFolder() + "/CISPR32B-CE.lmt"));
    // The folders made for it are the user's alone; the current folder is left as it was.
    for (const char* made : {"home", "home/.local", "home/.local/share", "home/.local/share/ravur"})
        EXPECT_EQ(ModeOf(dir.File(made)), 0700u) << made;
    EXPECT_TRUE(FilesIn(current).empty());

    // A standard the user deleted there is not brought back by the next start.
    ASSERT_EQ(std::remove((user + "/sysdata/FCC15B-R3.lmt").c_str()), 0);
    const WindowWorkingFolder second = PrepareWindowWorkingFolder(current, user);
    EXPECT_EQ(second.folder, user);
    EXPECT_FALSE(second.prepared);
    EXPECT_EQ(second.error, "");
    EXPECT_FALSE(FileExists(user + "/sysdata/FCC15B-R3.lmt"));

    // A current folder with sysdata is the working folder, as ever.
    const std::string here = dir.File("here");
    std::filesystem::create_directories(here + "/sysdata");
    const WindowWorkingFolder inHere = PrepareWindowWorkingFolder(here, dir.File("other"));
    EXPECT_EQ(inHere.folder, here);
    EXPECT_FALSE(inHere.prepared);
    EXPECT_FALSE(FileExists(dir.File("other")));
    EXPECT_TRUE(FilesIn(here + "/sysdata").empty());
}

TEST(WindowFolder, AUsersFolderThatCannotBeMadeLeavesTheCurrentFolderAndSaysWhy) {
    TempDir dir;
    const std::string current = dir.File("empty");
    ASSERT_EQ(::mkdir(current.c_str(), 0755), 0);
    WriteFileBytes(dir.File("file"), "");
    const struct {
        const char* name;
        std::string user;
        const char* said;
    } cases[] = {
        {"no home folder", "", "home folder"},
        {"under a file", dir.File("file/ravur"), "cannot make"},
        {"a file in its place", dir.File("file"), "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowWorkingFolder folder = PrepareWindowWorkingFolder(current, c.user);
        EXPECT_EQ(folder.folder, current);
        EXPECT_FALSE(folder.prepared);
        EXPECT_NE(folder.error.find(c.said), std::string::npos) << folder.error;
    }
    EXPECT_EQ(ReadFileBytes(dir.File("file")), "");
    EXPECT_TRUE(FilesIn(current).empty());
}

// The window writes its settings into the user's folder: a sysdata there that is a
// link is followed only when a save would follow it, the user's own; another user's
// (in a data folder open to others) is refused and the folder it points to stays empty.
TEST(WindowFolder, FollowsASysdataLinkOnlyWhenItIsTheUsersOwn) {
    constexpr uid_t kAnotherUser = 1;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool anotherUsers;
        bool followed;
    } cases[] = {
        {"the user's own link", false, true},
        {"another user's link", true, false},
    };
    for (const Case& c : cases) {
        // Only root can give a link to another user.
        if (c.anotherUsers && !root)
            continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.OpenToEveryone();
        const std::string user = dir.File("ravur");
        const std::string elsewhere = dir.File("elsewhere");
        for (const std::string& f : {user, elsewhere, dir.File("empty")}) {
            ASSERT_EQ(::mkdir(f.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(f.c_str(), 0777), 0);
        }
        const std::string link = user + "/sysdata";
        ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
        if (c.anotherUsers) {
            ASSERT_EQ(::lchown(link.c_str(), kAnotherUser, kAnotherUser), 0);
        } else if (root) {
            ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        }
        const auto start = [&] {
            const WindowWorkingFolder folder = PrepareWindowWorkingFolder(dir.File("empty"), user);
            if (c.followed)
                return folder.folder == user && folder.error.empty();
            return folder.folder == dir.File("empty") &&
                   folder.error.find("link") != std::string::npos;
        };
        EXPECT_TRUE(AsOrdinaryUser(start));
        EXPECT_TRUE(FilesIn(elsewhere).empty());
    }
}

} // namespace
