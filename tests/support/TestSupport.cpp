/*
 * Gives tests temporary folders, child processes, resource limits, recorded messages and file
 * helpers. The classes here change something in their constructor and undo it in their destructor,
 * so their effect lasts for a scope. Steps that a process cannot take back, such as giving up
 * root, run in a forked child that reports a single bool through its exit status. Programs are run
 * in two steps: StartProgram returns a process id, which WaitForProgram must then collect.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// mkdtemp replaces the X's in the buffer itself, so the path is taken from `pattern` only after
// the call.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravur-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload reports a failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::MakeWorkingFolder() const {
    std::filesystem::create_directories(path_ + "/sysdata");
    return path_;
}

// mkdtemp makes the folder with mode 0700, so a body run by AsOrdinaryUser under another user id
// could not enter it without this.
void TempDir::OpenToEveryone() const {
    ::chmod(path_.c_str(), 0777);
    if (FileExists(path_ + "/sysdata"))
        ::chmod((path_ + "/sysdata").c_str(), 0777);
}

bool InAChild(const std::function<bool()>& body) {
    // Output still buffered at the fork would exist in both processes and be written twice. The
    // child leaves through _exit, which flushes nothing and runs no destructors, so it flushes for
    // itself and leaves the parent's objects alone.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool ok = body();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool LimitMemoryToWhatIsUsedAnd(std::size_t headroom) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t usedKb = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            usedKb = std::stoul(line.substr(7));
    if (usedKb == 0)
        return false;
    rlimit lim{};
    // With 20000 kB in use and a headroom of 1000000, the limit is 21480000 bytes. The hard limit
    // falls too, so an ordinary process cannot raise it again: call this in a child.
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(usedKb * 1024 + headroom);
    return ::setrlimit(RLIMIT_AS, &lim) == 0;
}

bool AsOrdinaryUser(const std::function<bool()>& body) {
    if (::geteuid() != 0)
        return body();
    return InAChild([&] {
        constexpr uid_t kNobody = 65534;
        // The groups go first and the user id last, because after setuid the process may no longer
        // change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return false;
        return body();
    });
}

MessageRecorder::MessageRecorder() : previous_(SetMessageSink(this)) {}
MessageRecorder::~MessageRecorder() {
    SetMessageSink(previous_);
}
void MessageRecorder::ShowMessage(std::string_view text, std::string_view caption) {
    texts.emplace_back(text);
    captions.emplace_back(caption);
}
bool MessageRecorder::AskQuestion(std::string_view text, std::string_view) {
    questions.emplace_back(text);
    return answer;
}

FileSizeLimit::FileSizeLimit(long bytes) {
    // Ignoring SIGXFSZ lets a write beyond the limit fail with EFBIG instead of ending the
    // process. The destructor therefore restores the handler last.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    oldSoft_ = lim.rlim_cur;
    // Only the soft limit moves; the untouched hard limit lets the destructor raise it again.
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = static_cast<rlim_t>(oldSoft_);
    setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, oldHandler_);
}

int StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& folder, const std::string& logs) {
    // execve wants writable char pointers, hence the copies. They are complete before the fork,
    // leaving the child only system calls to make.
    std::vector<std::string> argvText = argv, envText = env;
    std::vector<char*> args, envp;
    for (std::string& a : argvText)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = logs + "/out", err = logs + "/err";
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // The logs are opened before chdir, so a relative `logs` is resolved from the caller's folder.
    // The copies dup2 makes lack O_CLOEXEC and survive execve.
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0 ||
        ::chdir(folder.c_str()) != 0)
        ::_exit(127);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

int WaitForProgram(int child) {
    if (child < 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::map<std::string, std::string> FolderSnapshot(const std::string& top,
                                                  const std::string& leaveOut) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const std::filesystem::directory_entry& e :
         std::filesystem::recursive_directory_iterator(top, ec)) {
        if (!leaveOut.empty() && e.path().string().rfind(leaveOut, 0) == 0)
            continue;
        // lstat describes a symbolic link itself, not its target.
        struct stat info {};
        ::lstat(e.path().c_str(), &info);
        files[e.path().string()] = std::to_string(info.st_size) + " " +
                                   std::to_string(info.st_mtim.tv_sec) + "." +
                                   std::to_string(info.st_mtim.tv_nsec);
    }
    return files;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string SamplePath(std::string_view name) {
    return std::string(RAVUR_SAMPLES_DIR) + "/" + std::string(name);
}

std::string FixturePath(std::string_view name) {
    return std::string(RAVUR_FIXTURES_DIR) + "/" + std::string(name);
}
