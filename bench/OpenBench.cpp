// Opening large receiver text files: the time against reading the same bytes with
// `wc -l`, sorted and shuffled point order, and the memory the store needs.
#include <algorithm>
#include <chrono>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"

namespace {

constexpr int kPoints = 1'000'000;

double WcSeconds(const std::string& path) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(RunProgram({"wc", "-l", path}));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void OpenFile(benchmark::State& state, bool shuffled) {
    const std::string& path = LargeReceiverFile(kPoints, shuffled);
    double wc = WcSeconds(path);
    MeasurementParams params{};
    DataStore store;
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        OpenResult r = OpenMeasurementFile(path, params, store);
        benchmark::DoNotOptimize(r);
        auto points = store.scanTrace.Size() + store.avTrace.Size(); // includes any merge
        benchmark::DoNotOptimize(points);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["wc_l_ms"] = wc * 1e3;
    state.counters["x_wc_l"] = total / static_cast<double>(state.iterations()) / wc;
    state.counters["points"] = static_cast<double>(store.scanTrace.Size() + store.avTrace.Size());
}

void BM_OpenReceiverText_1M(benchmark::State& state) { OpenFile(state, false); }
void BM_OpenReceiverText_1M_Shuffled(benchmark::State& state) { OpenFile(state, true); }

// Peak resident memory of the program showing the summary of the file, per point of
// both traces.
void BM_InfoPeakMemory_1M(benchmark::State& state) {
    const std::string& path = LargeReceiverFile(kPoints, false);
    rusage base{}, ru{};
    for (auto _ : state) {
        RunProgram({RAVUR_EXECUTABLE, "--version"}, &base);
        RunProgram({RAVUR_EXECUTABLE, "--info", path}, &ru);
    }
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    state.counters["baseline_rss_MB"] = static_cast<double>(base.ru_maxrss) / 1024.0;
    state.counters["bytes_per_point"] = static_cast<double>(ru.ru_maxrss) * 1024.0 / (2.0 * kPoints);
}

} // namespace

// The memory measurement first, while this process is still small.
BENCHMARK(BM_InfoPeakMemory_1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenReceiverText_1M)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenReceiverText_1M_Shuffled)->Unit(benchmark::kMillisecond)->MinTime(2.0);
