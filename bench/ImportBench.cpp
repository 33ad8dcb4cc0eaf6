// Opening other receivers' exports: N points in each of two traces (N 10^6 and 10^7),
// as a semicolon trace export and as a tab-separated table, beside the same points as a
// receiver text file in the same run. The time is taken in this process, the export
// and the receiver text file in turn, and `ratio` is the median of the ratios of each
// pair; the peak memory is that of this program started again to open one file (the
// operating system tells its peak resident memory), above the same on a tiny file, per
// point of both traces. Run under `taskset -c 0,1` for the figures on two cores.
//
// Aims: BM_OpenExport_vs_ReceiverText, `ratio` at most 1.5 for every form and size, on
// all cores and on two; BM_OpenExport_PeakMemory, `bytes_per_point` at most 9.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"

extern char** environ;

namespace {

enum class Form { ReceiverText, TraceExport, Table };

// The sweep of `points` points in each trace, in the form asked, into the file `to`.
void Write(Form form, int points, const std::string& to) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
    std::vector<double> hz(static_cast<std::size_t>(points));
    std::vector<float> peak(hz.size()), average(hz.size());
    for (std::size_t i = 0; i < hz.size(); ++i) {
        hz[i] = 150000.0 + 29850000.0 * static_cast<double>(i) / points;
        peak[i] = 50.0f - 8.0f * std::log10(static_cast<float>(hz[i]) / 150000.0f) + noise(rng);
        average[i] = peak[i] - 10.0f;
    }
    std::ofstream out(to, std::ios::binary);
    char line[128];
    auto put = [&](int n) { out.write(line, n); };
    if (form == Form::ReceiverText) {
        out << "operator:\r\ntestorgan:\r\neut:\r\ntestplace:\r\ntesttime:\r\ndetector:3\r\n"
               "ttime:\r\nremark:\r\nstartfreq:0.150 endfreq:30.000 "
               "freqstep:0.030\r\nscandata:\r\n";
        for (std::size_t i = 0; i < hz.size(); ++i)
            put(std::snprintf(line, sizeof line, "freq:%.8g lev:%g\r\n", hz[i] / 1e6, peak[i]));
        for (std::size_t i = 0; i < hz.size(); ++i)
            put(std::snprintf(line, sizeof line, "avfreq:%.8g avlev:%g\r\n", hz[i] / 1e6,
                              average[i]));
    } else if (form == Form::TraceExport) {
        out << "Type;ESRx;\r\nx-Unit;Hz;\r\ny-Unit;dBuV;\r\nScan 1:\r\nStart;150000;Hz\r\n"
               "Stop;30000000;Hz\r\nStep;30;Hz\r\n";
        const char* detectors[] = {"MAX PEAK", "AVERAGE"};
        for (int t = 0; t < 2; ++t) {
            out << "TRACE " << t + 1 << ":\r\nTrace Mode;CLR/WRITE;\r\nDetector;" << detectors[t]
                << ";\r\nValues;" << points << ";\r\n";
            const std::vector<float>& level = t == 0 ? peak : average;
            for (std::size_t i = 0; i < hz.size(); ++i)
                put(std::snprintf(line, sizeof line, "%.6f;%.6f;\r\n", hz[i], level[i]));
        }
    } else {
        out << "Scan report\r\n\r\nFrequency  \t       Peak\t        Avg\r\n  [MHz]    \t     "
               "[dBuV]\t"
               "     [dBuV]\r\n\r\n";
        for (std::size_t i = 0; i < hz.size(); ++i)
            put(std::snprintf(line, sizeof line, " %-9.7g\t%11.2f\t%11.2f\r\n", hz[i] / 1e6,
                              peak[i], average[i]));
    }
}

// Writes, once, the same sweep from 150 kHz to 30 MHz in the form asked.
const std::string& File(Form form, int points) {
    static std::map<std::pair<int, int>, std::string> paths;
    std::string& path = paths[{static_cast<int>(form), points}];
    if (!path.empty())
        return path;
    const char* names[] = {"bsa", "dat", "txt"};
    path = (std::filesystem::temp_directory_path() /
            ("ravur-bench-import-" + std::to_string(points) + "." + names[static_cast<int>(form)]))
               .string();
    if (std::filesystem::exists(path))
        return path;
    // Made in a child process and renamed into place when whole, so that this process
    // stays small (a program it starts counts what it held then in its peak memory),
    // and a file in place is always complete.
    std::fprintf(stderr, "making %s\n", path.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        Write(form, points, path + ".part");
        std::filesystem::rename(path + ".part", path);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return path;
}

double Open(const std::string& path) {
    MeasurementParams params{};
    DataStore store;
    applyDefaults(params, store.testHeader);
    const auto start = std::chrono::steady_clock::now();
    const OpenResult r = OpenMeasurementFile(path, params, store);
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r.opened && store.scanTrace.Size() > 0 ? t : -1.0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// range(0) the form, range(1) the points a trace.
void BM_OpenExport_vs_ReceiverText(benchmark::State& state) {
    const Form form = static_cast<Form>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    const std::string& exportFile = File(form, points);
    const std::string& receiverFile = File(Form::ReceiverText, points);
    Open(exportFile); // both files in the page cache
    Open(receiverFile);
    std::vector<double> exported, receiver, ratios;
    for (auto _ : state) {
        const double e = Open(exportFile);
        const double r = Open(receiverFile);
        if (e < 0 || r < 0) {
            state.SkipWithError("a file did not open");
            break;
        }
        state.SetIterationTime(e);
        exported.push_back(e);
        receiver.push_back(r);
        ratios.push_back(e / r);
    }
    state.counters["export_ms"] = Median(exported) * 1e3;
    state.counters["receiver_text_ms"] = Median(receiver) * 1e3;
    state.counters["ratio"] = Median(ratios);
}

const char* gSelf = nullptr; // this program, to start again

// The peak resident memory in KiB of this program started again to open `path` only.
long PeakKiBOpening(const std::string& path) {
    char open[] = "--open-only";
    std::vector<char*> args = {const_cast<char*>(gSelf), open, const_cast<char*>(path.c_str()),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int failed = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

void BM_OpenExport_PeakMemory(benchmark::State& state) {
    const Form form = static_cast<Form>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    const std::string& path = File(form, points);
    const std::string& receiverFile = File(Form::ReceiverText, points);
    const std::string& tiny = File(Form::ReceiverText, 2);
    long base = 0, peak = 0, receiver = 0;
    for (auto _ : state) {
        base = PeakKiBOpening(tiny);
        peak = PeakKiBOpening(path);
        receiver = PeakKiBOpening(receiverFile);
        if (base < 0 || peak < 0 || receiver < 0) {
            state.SkipWithError("a file did not open");
            return;
        }
    }
    const auto perPoint = [&](long kib) {
        return static_cast<double>(kib - base) * 1024.0 / (2.0 * static_cast<double>(points));
    };
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["bytes_per_point"] = perPoint(peak);
    state.counters["receiver_text_bytes_per_point"] = perPoint(receiver);
}

constexpr int k1M = 1'000'000;
constexpr int k10M = 10'000'000;

} // namespace

// Memory first, while the page cache and this process are as they were.
BENCHMARK(BM_OpenExport_PeakMemory)
    ->ArgNames({"form", "points"})
    ->Args({static_cast<int>(Form::TraceExport), k1M})
    ->Args({static_cast<int>(Form::Table), k1M})
    ->Args({static_cast<int>(Form::TraceExport), k10M})
    ->Args({static_cast<int>(Form::Table), k10M})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenExport_vs_ReceiverText)
    ->ArgNames({"form", "points"})
    ->Args({static_cast<int>(Form::TraceExport), k1M})
    ->Args({static_cast<int>(Form::Table), k1M})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenExport_vs_ReceiverText)
    ->ArgNames({"form", "points"})
    ->Args({static_cast<int>(Form::TraceExport), k10M})
    ->Args({static_cast<int>(Form::Table), k10M})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// `--open-only FILE`: opens the file and ends, for the figure of its peak memory.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--open-only") == 0)
        return Open(argv[2]) >= 0 ? 0 : 1;
    gSelf = argv[0];
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
