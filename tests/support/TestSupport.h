#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"

// A fresh temporary folder, removed with everything in it at the end of the test.
class TempDir final {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Makes the `sysdata` folder and returns the folder itself (a working folder).
    std::string MakeWorkingFolder() const;
    // Lets every user create and remove files in the folder and in its `sysdata`
    // folder, for tests that run a part of themselves as an ordinary user.
    void OpenToEveryone() const;

  private:
    std::string path_;
};

// Collects the messages shown while it lives instead of showing them, and answers the
// questions asked with `answer`, keeping their texts in `questions`.
class MessageRecorder final : public MessageSink {
  public:
    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void ShowMessage(std::string_view text, std::string_view caption) override;
    bool AskQuestion(std::string_view text, std::string_view caption) override;
    std::vector<std::string> texts;
    std::vector<std::string> captions; // one for each text, "" for a box without one
    std::vector<std::string> questions;
    bool answer = false;

  private:
    MessageSink* previous_;
};

// Limits the size of files this process may write, for as long as it lives: writes
// beyond it fail as on a full disk.
class FileSizeLimit final {
  public:
    explicit FileSizeLimit(long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    unsigned long long oldSoft_;
    void (*oldHandler_)(int);
};

// Runs `body` in a forked child process and returns whether it returned true there.
bool InAChild(const std::function<bool()>& body);

// Limits the address space of this process to what it uses now and `headroom` bytes
// more, so that larger allocations fail as when memory runs out. For a child process
// only: the limit is never lifted. False when it cannot be set.
bool LimitMemoryToWhatIsUsedAnd(std::size_t headroom);

// Runs `body` as an ordinary user and returns its result: when the tests run as root
// (as they do in CI), in a child process that has dropped root's privileges for those
// of the user nobody; otherwise right here. A permission is then checked as the
// program's users meet it. Failures inside `body` must show in its result: the checks
// of a child process do not reach the test.
bool AsOrdinaryUser(const std::function<bool()>& body);

// Starts the program `argv[0]` with `argv` and only the environment `env`, in `folder`,
// its standard output and error into the files `logs`/out and `logs`/err; its process
// id, or -1 where it could not be started.
int StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& folder, const std::string& logs);
// Waits for a started program: its exit status, or 128 and the signal that ended it.
int WaitForProgram(int child);

// Every file and folder under `top` but those under `leaveOut` (when given), with its
// size and time of change: two snapshots that are equal tell that nothing was written.
std::map<std::string, std::string> FolderSnapshot(const std::string& top,
                                                  const std::string& leaveOut = {});

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
std::vector<std::string> FilesIn(const std::string& folder);
std::string SamplePath(std::string_view name);
// A file of tests/fixtures, by its path there ("realdata/test_2.DAT").
std::string FixturePath(std::string_view name);
