// The installed program, unpacked from its package, as an ordinary user with a home of
// its own meets it: started from a folder without sysdata (as a desktop launcher
// starts it), the window prepares the user's folder from the standards the package
// ships and keeps its settings there; the command line reads that folder and writes
// nothing; a folder with sysdata is the working folder as ever.
//
// Run by the package check with the folder the package was unpacked into.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string gRoot;

// Failures inside a child that has given up root's rights cannot reach the test's
// checks: each says what went wrong on standard error and makes the result false.
bool Check(bool condition, const std::string& what) {
    if (!condition)
        std::cerr << "failed: " << what << '\n';
    return condition;
}

struct Folders {
    // `top` holds the others; `logs` the program's output.
    std::string top, logs, home, runtime, xdgDataHome, user, empty, here, sample;
};

// The environment of the program: nothing of the caller's, so that no setting of the
// machine's own user is read or written.
std::vector<std::string> Environment(const Folders& f) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + f.home, "LANG=C.UTF-8",
                                    "XDG_RUNTIME_DIR=" + f.runtime, "QT_QPA_PLATFORM=offscreen"};
    if (!f.xdgDataHome.empty())
        env.push_back("XDG_DATA_HOME=" + f.xdgDataHome);
    return env;
}

// Starts the installed program in `folder` with `args`, its output into files beside
// the folders of the test.
pid_t Start(const Folders& f, const std::string& folder, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {gRoot + "/usr/bin/ravur"};
    argv.insert(argv.end(), args.begin(), args.end());
    return StartProgram(argv, Environment(f), folder, f.logs);
}

int Wait(pid_t child) {
    return WaitForProgram(child);
}

struct Result {
    int status;
    std::string out, err;
};

Result Run(const Folders& f, const std::string& folder, const std::vector<std::string>& args) {
    const int status = Wait(Start(f, folder, args));
    return {status, ReadFileBytes(f.logs + "/out"), ReadFileBytes(f.logs + "/err")};
}

// Starts the window in `folder` and ends it once it has restored its settings at its
// first paint, which writes param.bin into the working folder it uses: the one of
// `settingsFolder`. False when the program ended before that, or when it has not
// written it after a minute, far beyond any start, so that a program that uses
// another folder fails here rather than at the test's time limit.
bool StartWindow(const Folders& f, const std::string& folder, const std::string& settingsFolder) {
    const pid_t child = Start(f, folder, {});
    const std::string param = settingsFolder + "/sysdata/param.bin";
    const std::time_t giveUp = std::time(nullptr) + 60;
    bool written = false;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return Check(false, "the window ended at once: " + ReadFileBytes(f.logs + "/err"));
        written = FileExists(param);
        if (written || std::time(nullptr) > giveUp)
            break;
        const timespec pause{0, 20'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(child, SIGKILL);
    Wait(child);
    return Check(written, "the window started in " + folder + " wrote no " + param);
}

bool IsEmptyFolder(const std::string& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec) && fs::is_empty(folder, ec);
}

// The whole road of one user, from an empty home to a prepared folder in use.
bool FirstStartPreparesAndUsesTheUsersFolder(const Folders& f) {
    for (const std::string& folder : {f.logs, f.home, f.runtime, f.empty})
        if (!Check(::mkdir(folder.c_str(), 0700) == 0, "cannot make " + folder))
            return false;
    bool ok = true;
    const std::string shipped = gRoot + "/usr/share/ravur/sysdata";

    // Before the window has run: the command line behaves as in any folder without
    // sysdata, and makes nothing.
    Result r = Run(f, f.empty, {"--info", f.sample});
    ok &= Check(r.status == 0 && r.out.find("scan points: 5970\n") != std::string::npos,
                "--info without any sysdata: " + r.err);
    r = Run(f, f.empty, {"--info", "--limit", "CISPR32B-CE", f.sample});
    // Neither folder has a sysdata: the installed standards judge, and nothing is written.
    ok &= Check(r.status == 0 &&
                    r.out.find("limit name: CISPR32B-CE\nlimit points: 42\n") != std::string::npos,
                "--limit without any sysdata reads the shipped standard: " + r.out + r.err);
    ok &= Check(!FileExists(f.user), "the command line made the user's folder");
    ok &= Check(IsEmptyFolder(f.empty), "the command line wrote into the current folder");

    // The first start of the window prepares the user's folder and keeps its settings
    // there; the folder it was started in stays empty.
    if (!StartWindow(f, f.empty, f.user))
        return false;
    ok &= Check(FilesIn(f.user + "/sysdata").size() == FilesIn(shipped).size() + 1,
                "the user's sysdata holds the shipped standards and param.bin");
    for (const std::string& name : FilesIn(shipped))
        ok &=
            Check(ReadFileBytes(f.user + "/sysdata/" + name) == ReadFileBytes(shipped + "/" + name),
                  name + " in the user's folder is the shipped one");
    struct stat info {};
    ok &= Check(::stat(f.user.c_str(), &info) == 0 && (info.st_mode & 077) == 0,
                "the user's folder is the user's alone");
    ok &= Check(IsEmptyFolder(f.empty), "the window wrote into the current folder");
    if (!f.xdgDataHome.empty())
        ok &= Check(!FileExists(f.home + "/.local/share/ravur"),
                    "with XDG_DATA_HOME set, nothing is made in ~/.local/share");

    // Now the command line reads the user's folder, and writes nothing.
    const std::map<std::string, std::string> before = FolderSnapshot(f.top, f.logs);
    r = Run(f, f.empty, {"--info", "--limit", "CISPR32B-CE", f.sample});
    ok &= Check(r.status == 0 &&
                    r.out.find("limit name: CISPR32B-CE\nlimit points: 42\n") != std::string::npos,
                "--limit reads the standard of the user's folder: " + r.out + r.err);
    r = Run(f, f.empty, {"--check", "--json", f.sample});
    ok &= Check(r.status == 3, "--check: " + r.out + r.err);
    ok &= Check(FolderSnapshot(f.top, f.logs) == before, "the command line wrote a file");

    // A folder with sysdata is the working folder, for the command line and the window:
    // its standards and settings, not the user's.
    ok &= Check(::mkdir(f.here.c_str(), 0700) == 0 &&
                    ::mkdir((f.here + "/sysdata").c_str(), 0700) == 0,
                "cannot make " + f.here);
    r = Run(f, f.here, {"--info", "--limit", "CISPR32B-CE", f.sample});
    ok &= Check(r.status == 1 && r.err.find(f.here + "/sysdata/") != std::string::npos,
                "--limit in a folder with sysdata reads that one: " + r.err);
    const std::string userParam = ReadFileBytes(f.user + "/sysdata/param.bin");
    ok &= StartWindow(f, f.here, f.here);
    ok &= Check(ReadFileBytes(f.user + "/sysdata/param.bin") == userParam,
                "the window in a folder with sysdata left the user's settings alone");
    return ok;
}

TEST(InstalledProgram, PreparesAndUsesTheUsersFolderWhereThereIsNoSysdata) {
    // Only where XDG_DATA_HOME is unset does the folder go into the home folder.
    const struct {
        const char* name;
        bool xdgDataHome;
    } cases[] = {{"XDG_DATA_HOME unset", false}, {"XDG_DATA_HOME set", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The user must reach the folder of the test, and the program of the package.
        dir.OpenToEveryone();
        Folders f;
        f.top = dir.path();
        f.logs = dir.File("logs");
        f.home = dir.File("home");
        f.runtime = dir.File("runtime");
        f.empty = dir.File("empty");
        f.here = dir.File("here");
        f.sample = dir.File("sample.bsa");
        f.xdgDataHome = c.xdgDataHome ? dir.File("data") : "";
        f.user = c.xdgDataHome ? dir.File("data/ravur") : dir.File("home/.local/share/ravur");
        WriteFileBytes(f.sample, ReadFileBytes(SamplePath("sample.bsa")));
        ASSERT_EQ(::chmod(f.sample.c_str(), 0644), 0);
        EXPECT_TRUE(AsOrdinaryUser([&] { return FirstStartPreparesAndUsesTheUsersFolder(f); }));
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2 || !FileExists(std::string(argv[1]) + "/usr/bin/ravur")) {
        std::cerr << "usage: " << argv[0] << " ROOT (the folder the package was unpacked into)\n";
        return 2;
    }
    gRoot = argv[1];
    return RUN_ALL_TESTS();
}
