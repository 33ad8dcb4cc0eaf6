/*
 * Makes the synthetic receiver files that the benchmarks read, and starts and times the programs
 * they measure. A large file is generated in a forked child, left in the temporary folder and
 * found again by its name, so its cost is paid once and this process stays small. RunProgram
 * yields wall time and the child's own resource usage; callers collect such times in pairs, and
 * PairedTimes reduces them through Median.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include "platform/FileIo.h"
#include "record/NumberFormat.h"

extern char** environ;

namespace {

// Frequencies with eight significant digits, as "%.*f" with as many decimals as that
// takes ("0.0090001207", "45.230017", "5999.9917").
void AppendEightDigits(std::string& out, double freq) {
    // The decimals follow from the power of ten: 45.230017 has floor(log10) 1 and gets 6,
    // 0.0090001207 has -3 and gets 10. The frequency must be above zero for the logarithm; from
    // 10^8 upwards the count stays at 0.
    const int decimals = std::max(0, 7 - static_cast<int>(std::floor(std::log10(freq))));
    AppendFixed(out, freq, decimals);
}

void AppendHeader(std::string& out) {
    out += "operator:Li\r\ntestorgan:EMC Lab\r\neut:Monitor\r\ntestplace:Room1\r\n"
           "testtime:2026/1/1/0:0\r\ndetector:2\r\nttime:30\r\nremark:full-band sweep\r\n"
           "startfreq:0.009 endfreq:6000.000 freqstep:0.001\r\nscandata:\r\n";
}

void AppendTail(std::string& out) {
    out += "tabletestdata:\r\n";
    // Six rows for each table: frequencies 0.2, 3.2 up to 15.2, with levels falling by 2 from
    // `top`, so 45 down to 35 in the first table.
    const auto appendRows = [&out](const char* freqKey, const char* levelKey, double top) {
        for (int k = 0; k < 6; ++k) {
            out += freqKey;
            AppendFixed(out, 0.2 + 3.0 * k, 3);
            out += levelKey;
            AppendFixed(out, top - 2.0 * k, 3);
            out += "\r\n";
        }
    };
    appendRows("tablefreq:", " tablelev:", 45.0);
    appendRows("tablefreqav:", " tablelevav:", 35.0);
    out += "limitfilename:CISPR32B-CE\r\nlimitfreq:0.150 limitlev:66.000\r\n"
           "limitfreq:30.000 limitlev:60.000\r\ntdrfilename:LISN\r\ntdrfreq:0.150 tdrlev:0.500\r\n";
}

// The point lines are made trace by trace, a piece at a time, and written as they are
// made (or, to be shuffled, all kept first).
void MakeReceiverFile(const std::string& path, int points, bool shuffled, NumberForm form) {
    SafeFileWriter file(path);
    if (!file.Open())
        return;
    std::string out;
    AppendHeader(out);
    // Fixed seeds give the same file on each run; this generator serves only the shuffle.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-1.5f, 1.5f);
    const double ratio = std::log(6000.0 / 0.009);
    std::vector<std::string> lines;
    for (int trace = 0; trace < 2; ++trace) {
        const std::string_view key1 = trace == 0 ? "freq:" : "avfreq:";
        const std::string_view key2 = trace == 0 ? " lev:" : " avlev:";
        std::mt19937 levels(7); // the same noise in both traces
        for (int i = 0; i < points; ++i) {
            // Equal steps on a logarithmic axis: i = 0 gives 0.009, the halfway point about 7.35
            // (the root of 0.009 * 6000), and 6000 itself is not reached.
            const double f = 0.009 * std::exp(ratio * i / points);
            const float pk =
                60.0f - 8.0f * static_cast<float>(std::log10(f / 0.009)) + noise(levels);
            std::string line(key1);
            if (form == NumberForm::EightDigits)
                AppendEightDigits(line, f);
            else
                AppendGeneral(line, static_cast<float>(f));
            line += key2;
            // Levels keep two decimals, the second trace 10 below the first: 52.3456 becomes 52.35
            // and 42.35.
            AppendGeneral(line, std::round((pk - 10.0f * trace) * 100) / 100);
            line += "\r\n";
            if (shuffled) {
                lines.push_back(std::move(line));
                continue;
            }
            out += line;
            if (out.size() > (1u << 20)) {
                file.Write(out);
                out.clear();
            }
        }
    }
    if (shuffled) {
        // Mixes the lines of both traces together; the header, already in `out`, and the tail keep
        // their places.
        std::shuffle(lines.begin(), lines.end(), rng);
        for (const std::string& line : lines) {
            out += line;
            if (out.size() > (1u << 20)) {
                file.Write(out);
                out.clear();
            }
        }
    }
    // `out` still holds the last piece, below the 1 MiB threshold, so it goes out together with
    // the tail.
    AppendTail(out);
    file.Write(out);
    file.Commit();
}

} // namespace

const std::string& LargeReceiverFile(int points, bool shuffled, NumberForm form) {
    static std::map<std::tuple<int, bool, NumberForm>, std::string> made;
    const auto key = std::make_tuple(points, shuffled, form);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    // The name carries all three parameters, so variants do not collide. A file already there is
    // reused as it is: a change to what MakeReceiverFile writes does not reach it under the same
    // name.
    const std::string name = "ravur-bench-2-" + std::to_string(points) +
                             (form == NumberForm::EightDigits ? "-8digit" : "-writer") +
                             (shuffled ? "-shuffled" : "") + ".bsa";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // A file is only ever in place complete (it is renamed there when written).
    if (!std::filesystem::exists(path)) {
        // Made in a child process, so that this process stays small: the memory a child
        // program reports includes what its parent held when it was started.
        std::fprintf(stderr, "making %s\n", path.c_str());
        pid_t pid = fork();
        if (pid == 0) {
            MakeReceiverFile(path, points, shuffled, form);
            // _exit skips the exit handlers and stdio buffers inherited from the parent, which
            // would otherwise run or be flushed twice.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    // References to map elements survive later insertions, so callers may keep the returned one.
    return made[key] = path;
}

double RunProgram(const std::vector<std::string>& argv, rusage* usage, int* status) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; the program's error messages still appear.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so the time includes starting the process.
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        if (status)
            *status = -1;
        return -1;
    }
    int wstatus = 0;
    rusage ru{};
    // wait4 reports this one child, where RUSAGE_CHILDREN would give the largest peak of all
    // children waited for so far.
    wait4(pid, &wstatus, 0, &ru);
    auto end = std::chrono::steady_clock::now();
    if (usage)
        *usage = ru;
    if (status)
        *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return std::chrono::duration<double>(end - start).count();
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For {1, 2, 3, 10} index 2 gives 3.
    return values[values.size() / 2];
}

double PairedTimes::MedianRatio() const {
    std::vector<double> ratios;
    // Pairs are matched by position, and a surplus entry in the longer list is ignored.
    for (std::size_t k = 0; k < subject.size() && k < anchor.size(); ++k)
        ratios.push_back(subject[k] / anchor[k]);
    return Median(ratios);
}
