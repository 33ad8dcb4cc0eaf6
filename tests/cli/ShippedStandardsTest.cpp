// The command line where neither the current folder nor the user's has sysdata: it reads
// the standards the program shipped, writes nothing there or anywhere else, and a
// standard that is not there is said with every folder it looked at.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cli/WorkingFolder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Ends each message expected in this file; the cases below leave it out of their own text.
constexpr const char* kInit = "; ravur --init FOLDER prepares a folder with the shipped standards";

// The list of searched folders runs current, user's, shipped and stops at the working folder, the
// one that was read. With the user's folder as the working one, for example, the current folder is
// told as having no sysdata, the user's as lacking the table, and the shipped one is not named.
TEST(NoSuchTableMessage, NamesTheFoldersLookedAtInTurnUpToTheOneRead) {
    TempDir dir;
    const std::string here = dir.File("here");
    const std::string bare = dir.File("bare");
    const std::string user = dir.File("user");
    const std::string userWithout = dir.File("user-without");
    // Never created, unlike userWithout: a folder that does not exist is told in the same words as
    // one without sysdata.
    const std::string none = dir.File("none");
    const std::string shipped = dir.File("share/ravur");
    for (const std::string& f :
         {here + "/sysdata", bare, user + "/sysdata", userWithout, shipped + "/sysdata"})
        fs::create_directories(f);
    const struct {
        const char* name;
        const char* kind;
        // An empty user means no home folder, and the message passes over it; an empty shipped
        // ends the list with "no shipped standards found". A folder that is both the current and
        // the user's is named once. When working is none of the other three, the message has no
        // list at all.
        std::string working, current, user, shipped, said;
    } cases[] = {
        {"the current folder's", "limit standard", here, here, user, shipped,
         "no limit standard \"XYZ\" in " + here + "/sysdata/ (searched " + here +
             ": no such limit standard)"},
        {"the user's folder's", "limit standard", user, bare, user, shipped,
         "no limit standard \"XYZ\" in " + user + "/sysdata/ (searched " + bare + ": no sysdata, " +
             user + ": no such limit standard)"},
        {"the shipped standards", "limit standard", shipped, bare, none, shipped,
         "no limit standard \"XYZ\" in " + shipped + "/sysdata/ (searched " + bare +
             ": no sysdata, " + none + ": no sysdata, " + shipped + ": no such limit standard)"},
        {"the shipped standards, no home", "limit standard", shipped, bare, "", shipped,
         "no limit standard \"XYZ\" in " + shipped + "/sysdata/ (searched " + bare +
             ": no sysdata, " + shipped + ": no such limit standard)"},
        {"a transducer", "transducer", shipped, bare, userWithout, shipped,
         "no transducer \"XYZ\" in " + shipped + "/sysdata/ (searched " + bare + ": no sysdata, " +
             userWithout + ": no sysdata, " + shipped + ": no such transducer)"},
        {"no sysdata anywhere", "limit standard", bare, bare, userWithout, "",
         "no limit standard \"XYZ\" in " + bare + "/sysdata/ (searched " + bare + ": no sysdata, " +
             userWithout + ": no sysdata; no shipped standards found)"},
        {"a current folder that is the user's", "limit standard", shipped, userWithout, userWithout,
         shipped,
         "no limit standard \"XYZ\" in " + shipped + "/sysdata/ (searched " + userWithout +
             ": no sysdata, " + shipped + ": no such limit standard)"},
        // A caller's folder of its own is the only one that was looked at.
        {"a folder the caller chose", "limit standard", here, bare, user, shipped,
         "no limit standard \"XYZ\" in " + here + "/sysdata/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoSuchTableMessage(c.kind, "XYZ", c.working, c.current, c.user, c.shipped),
                  c.said + kInit);
    }
    // Composing a message must leave the disk alone: the absent folder is still absent and the
    // empty ones are still empty.
    EXPECT_FALSE(FileExists(none));
    EXPECT_TRUE(FilesIn(userWithout).empty());
    EXPECT_TRUE(FilesIn(shipped + "/sysdata").empty());
}

// The result of one run of the program. The status stays -1 when the program could not be started,
// which none of the expected statuses equals.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs `program` with `args` in `folder`, in an environment of the test's own: no
// setting of the machine's user is read. Its output goes to files in `logs`.
Ran RunProgram(const std::string& program, const std::string& folder,
               const std::vector<std::string>& args, const std::string& home,
               const std::string& dataHome, const std::string& logs) {
    // HOME and XDG_DATA_HOME lead into the test's own folders, which makes XDG_DATA_HOME/ravur the
    // user's folder that the program looks in.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + home,
                                    "XDG_DATA_HOME=" + dataHome};
    // A sanitizer build's program reads its options as the test does.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    // By convention the first argument is the program itself; the caller's arguments follow it.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    Ran run;
    const int child = StartProgram(argv, env, folder, logs);
    // Without a child there is nothing to wait for and no output to read, so the untouched result
    // goes back and the caller's checks on the status fail.
    if (child < 0)
        return run;
    run.status = WaitForProgram(child);
    // Read after the wait, when the child has ended and its output is complete.
    run.out = ReadFileBytes(logs + "/out");
    run.err = ReadFileBytes(logs + "/err");
    return run;
}

// Runs the program twice from each of two places: once with a standard that is shipped, once with
// one that is not. Snapshots taken before the two runs are compared after them, so a file written
// by either run shows up.
TEST(CommandLineFolder, AFreshInstallationJudgesByTheShippedStandardsAndWritesNothing) {
    TempDir dir;
    // The folders as the program tells them: with links resolved.
    const std::string top = fs::canonical(dir.path()).string();
    const std::string tree = top + "/tree";
    // Kept beside the tree and not in it, or the captured output would itself count as a change in
    // the snapshot of the tree.
    const std::string logs = top + "/logs";
    const std::string empty = tree + "/empty";
    const std::string home = tree + "/home";
    // Stays empty throughout, so the user's folder, dataHome + "/ravur", does not exist and the
    // search has to go on to the shipped standards.
    const std::string dataHome = tree + "/data";
    for (const std::string& f : {logs, empty, home, dataHome})
        fs::create_directories(f);
    // The program as a package lays it out, with the standards it ships beside it.
    const std::string installed = tree + "/usr/share/ravur";
    // The copy of the program sits in usr/bin and the standards in usr/share/ravur of the same
    // tree. The messages of the installed case must name this copy and not the source tree's
    // folder.
    fs::create_directories(tree + "/usr/bin");
    fs::create_directories(installed);
    fs::copy_file(RAVUR_PROGRAM, tree + "/usr/bin/ravur");
    fs::copy(std::string(RAVUR_RESOURCES_DIR) + "/sysdata", installed + "/sysdata");
    // Stops here if the copy brought no standards, before the runs below fail for that reason.
    ASSERT_FALSE(FilesIn(installed + "/sysdata").empty());
    const std::string sample = SamplePath("sample.bsa");

    const struct {
        const char* name;
        std::string program, shipped;
    } cases[] = {
        {"installed", tree + "/usr/bin/ravur", installed},
        {"in its build tree", RAVUR_PROGRAM, RAVUR_RESOURCES_DIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case. The shipped folder has a snapshot of its own because in the
        // build tree case it lies outside the tree.
        const auto before = FolderSnapshot(tree);
        const auto shippedBefore = FolderSnapshot(c.shipped + "/sysdata");
        const std::vector<std::string> shippedFolder = FilesIn(c.shipped);

        // The limit is named on the command line and found in the shipped folder. Status 3 is a
        // failed verdict, not an error, so the result goes to out and err stays empty.
        Ran run = RunProgram(c.program, empty, {"--check", "--limit", "CISPR32B-CE", sample}, home,
                             dataHome, logs);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.out, sample + ": FAIL worst AV +1.439 dB at 0.330 MHz\n");
        EXPECT_EQ(run.err, "");

        // A standard that cannot be found gives status 1 and no verdict line; the message goes to
        // err alone, with the three folders in the order they were searched.
        run = RunProgram(c.program, empty, {"--check", "--limit", "XYZ", sample}, home, dataHome,
                         logs);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "ravur: no limit standard \"XYZ\" in " + c.shipped +
                               "/sysdata/ (searched " + empty + ": no sysdata, " + dataHome +
                               "/ravur: no sysdata, " + c.shipped + ": no such limit standard)" +
                               kInit + "\n");

        EXPECT_EQ(FolderSnapshot(tree), before);
        EXPECT_EQ(FolderSnapshot(c.shipped + "/sysdata"), shippedBefore);
        EXPECT_EQ(FilesIn(c.shipped), shippedFolder);
        // Equal snapshots would also accept a param.bin that was there before the runs, so its
        // absence is checked outright. The same goes for the three folders below, which must be
        // empty and not merely unchanged.
        EXPECT_FALSE(FileExists(c.shipped + "/sysdata/param.bin"));
        EXPECT_TRUE(FilesIn(empty).empty());
        EXPECT_TRUE(FilesIn(dataHome).empty());
        EXPECT_TRUE(FilesIn(home).empty());
    }
}

} // namespace
