// The working folder's two sources: a `sysdata` under the current folder, and the
// user's own folder named by the XDG rules.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WorkingDirectory.h"
#include "support/TestSupport.h"

namespace {

TEST(UserWorkingFolder, FollowsXdgDataHomeThenTheHomeFolder) {
    const struct {
        const char* xdgDataHome;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data", "/home/a", "/data/ravur"},
        {nullptr, "/home/a", "/home/a/.local/share/ravur"},
        // Unset, empty and relative are all no XDG_DATA_HOME.
        {"", "/home/a", "/home/a/.local/share/ravur"},
        {"data", "/home/a", "/home/a/.local/share/ravur"},
        {"/data", nullptr, "/data/ravur"},
        // No absolute home either: no folder, rather than one beside the current one.
        {nullptr, "home/a", ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(UserWorkingFolderFrom(c.xdgDataHome, c.home), c.folder);
    }
}

TEST(HasSysdata, TakesAFolderOrALinkToOneAndNothingElse) {
    TempDir dir;
    const std::string withFolder = dir.MakeWorkingFolder();
    const std::string withLink = dir.File("linked");
    const std::string withFile = dir.File("file");
    const std::string withDangling = dir.File("dangling");
    for (const std::string& f : {withLink, withFile, withDangling})
        ASSERT_EQ(::mkdir(f.c_str(), 0700), 0);
    ASSERT_EQ(::symlink((withFolder + "/sysdata").c_str(), (withLink + "/sysdata").c_str()), 0);
    WriteFileBytes(withFile + "/sysdata", "");
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), (withDangling + "/sysdata").c_str()), 0);

    EXPECT_TRUE(HasSysdata(withFolder));
    EXPECT_TRUE(HasSysdata(withLink));
    EXPECT_FALSE(HasSysdata(withFile));
    EXPECT_FALSE(HasSysdata(withDangling));
    EXPECT_FALSE(HasSysdata(dir.File("missing")));
    // An unknown folder is none, never the root's.
    EXPECT_FALSE(HasSysdata(""));
}

} // namespace
