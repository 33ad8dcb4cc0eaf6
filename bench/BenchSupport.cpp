#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverText.h"
#include "record/TextField.h"

extern char** environ;

namespace {

void MakeReceiverFile(const std::string& path, int points, bool shuffled) {
    MeasurementParams p{};
    DataStore store;
    applyDefaults(p, store.testHeader);
    SetTextField(p.limitName, "CISPR32B-CE");
    // A full-band sweep from 9 kHz to 6 GHz on a logarithmic grid, fine enough that
    // every frequency stays distinct in the file's six significant digits.
    p.startFreq = 0.009;
    p.stopFreq = 6000.0;
    p.freqStep = 0.001;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-1.5f, 1.5f);
    const double ratio = std::log(6000.0 / 0.009);
    for (int i = 0; i < points; ++i) {
        float f = static_cast<float>(0.009 * std::exp(ratio * i / points));
        float pk = 60.0f - 8.0f * std::log10(f / 0.009f) + noise(rng);
        store.scanTrace.Set(f, std::round(pk * 100) / 100);
        store.avTrace.Set(f, std::round((pk - 10) * 100) / 100);
    }
    std::tm t{};
    t.tm_year = 126;
    t.tm_mday = 1;
    std::string text = FormatReceiverText(p, store, t);
    if (shuffled) {
        // Shuffle the point lines; keep the header and the tables around them.
        std::vector<std::string_view> lines;
        ForEachLine(std::string_view(text), [&](std::string_view l) { lines.push_back(l); });
        auto first = std::find_if(lines.begin(), lines.end(),
                                  [](std::string_view l) { return l.starts_with("freq:"); });
        auto last = std::find_if(first, lines.end(), [](std::string_view l) {
            return l.starts_with("tablefreq") || l.starts_with("limitfilename:");
        });
        std::shuffle(first, last, rng);
        std::string out;
        out.reserve(text.size());
        for (auto l : lines) {
            out += l;
            out += "\r\n";
        }
        text.swap(out);
    }
    WriteFileSafely(path, text);
}

} // namespace

const std::string& LargeReceiverFile(int points, bool shuffled) {
    static std::map<std::pair<int, bool>, std::string> made;
    auto key = std::make_pair(points, shuffled);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("ravur-bench-" + std::to_string(points) + (shuffled ? "-shuffled" : "") + ".bsa"))
                           .string();
    // Made in a child process, so that this process stays small: the memory a child
    // program reports includes what its parent held when it was started.
    pid_t pid = fork();
    if (pid == 0) {
        MakeReceiverFile(path, points, shuffled);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return made[key] = path;
}

double RunProgram(const std::vector<std::string>& argv, rusage* usage) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (usage)
        *usage = ru;
    return std::chrono::duration<double>(end - start).count();
}
