// Opening large receiver text files, each beside its anchor in the same run: the
// program's summary (`ravur --info`, start-up included) against `cat FILE > /dev/null`
// and `wc -l` on the same file, shuffled point order against sorted, reading on one
// thread against reading on as many as the reader takes, and the peak memory per point
// against the program on a tiny file. The machines are shared: each figure is taken
// many times, alternating with its anchor, and `ratio` is the median of the ratios of
// each pair (the best and the median of each side are told too). Run under
// `taskset -c 0,1` for the figures on two cores: the programs started inherit it.
//
// Aims: BM_Info_vs_Cat at 10^7 points a trace, `ratio` at most 2.2 on all cores;
// BM_Info_PeakMemory, `bytes_per_point` about 8.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverTextRead.h"

namespace {

NumberForm FormOf(const benchmark::State& state) {
    return state.range(1) ? NumberForm::EightDigits : NumberForm::Writer;
}

// Times of a thing and of its anchor, taken in turn.
struct Pairs {
    std::vector<double> subject, anchor;

    static double Best(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    void Report(benchmark::State& state, const char* anchorName) const {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < subject.size() && i < anchor.size(); ++i)
            ratios.push_back(subject[i] / anchor[i]);
        if (!ratios.empty())
            state.counters["ratio"] = Median(ratios);
        state.counters[std::string(anchorName) + "_ms"] = Median(anchor) * 1e3;
        state.counters["median_ms"] = Median(subject) * 1e3;
        state.counters["ratio_best"] = Best(subject) / Best(anchor);
        state.counters["ratio_median"] = Median(subject) / Median(anchor);
    }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// `ravur --info` against reading the same file with `cat` (its output to /dev/null), on
// files of range(0) points a trace in the number form range(1).
void BM_Info_vs_Cat(benchmark::State& state) {
    const std::string& path =
        LargeReceiverFile(static_cast<int>(state.range(0)), false, FormOf(state));
    RunProgram({RAVUR_EXECUTABLE, "--info", path}); // the file in the page cache
    Pairs t;
    for (auto _ : state) {
        t.anchor.push_back(RunProgram({"cat", path}));
        t.subject.push_back(RunProgram({RAVUR_EXECUTABLE, "--info", path}));
        state.SetIterationTime(t.subject.back());
    }
    t.Report(state, "cat");
}

// `ravur --info` against `wc -l`, on files of range(0) points a trace in the number
// form range(1) (0 the writer's, 1 eight digits).
void BM_Info_vs_WcL(benchmark::State& state) {
    const std::string& path =
        LargeReceiverFile(static_cast<int>(state.range(0)), false, FormOf(state));
    RunProgram({RAVUR_EXECUTABLE, "--info", path}); // the file in the page cache
    Pairs t;
    for (auto _ : state) {
        t.anchor.push_back(RunProgram({"wc", "-l", path}));
        t.subject.push_back(RunProgram({RAVUR_EXECUTABLE, "--info", path}));
        state.SetIterationTime(t.subject.back());
    }
    t.Report(state, "wc_l");
}

// The same program on the same points, written in random order and in order.
void BM_Info_Shuffled_vs_Sorted(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::string& sorted = LargeReceiverFile(points, false, FormOf(state));
    const std::string& shuffled = LargeReceiverFile(points, true, FormOf(state));
    RunProgram({RAVUR_EXECUTABLE, "--info", sorted});
    RunProgram({RAVUR_EXECUTABLE, "--info", shuffled});
    Pairs t;
    for (auto _ : state) {
        t.anchor.push_back(RunProgram({RAVUR_EXECUTABLE, "--info", sorted}));
        t.subject.push_back(RunProgram({RAVUR_EXECUTABLE, "--info", shuffled}));
        state.SetIterationTime(t.subject.back());
    }
    t.Report(state, "sorted");
}

// Peak resident memory of `ravur --info` (as /usr/bin/time -v tells it) above the same
// on a tiny file, per point of both traces. range(2) 1: the point lines shuffled.
void BM_Info_PeakMemory(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::string& path = LargeReceiverFile(points, state.range(2) != 0, FormOf(state));
    const std::string& tiny = LargeReceiverFile(2, false, NumberForm::Writer);
    long base = 0, peak = 0;
    for (auto _ : state) {
        rusage small{}, large{};
        RunProgram({RAVUR_EXECUTABLE, "--info", tiny}, &small);
        RunProgram({RAVUR_EXECUTABLE, "--info", path}, &large);
        base = small.ru_maxrss;
        peak = large.ru_maxrss;
    }
    state.counters["tiny_rss_MB"] = static_cast<double>(base) / 1024.0;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["bytes_per_point"] =
        static_cast<double>(peak - base) * 1024.0 / (2.0 * static_cast<double>(points));
}

// The reader alone, in this process: on one thread against as the reader chooses.
// On a machine of two cores (taskset -c 0,1) the threads must not cost time.
void BM_Read_Threads_vs_OneThread(benchmark::State& state) {
    const std::string& path =
        LargeReceiverFile(static_cast<int>(state.range(0)), false, FormOf(state));
    Pairs t;
    const auto read = [&](unsigned threads) {
        InputFile file;
        file.Open(path);
        MeasurementParams params{};
        DataStore store;
        const auto start = std::chrono::steady_clock::now();
        readReceiverText(file, params, store, TextReadPlan{threads, 0});
        benchmark::DoNotOptimize(store.scanTrace.Size() + store.avTrace.Size());
        return Seconds(start);
    };
    read(0);
    for (auto _ : state) {
        t.anchor.push_back(read(1));
        t.subject.push_back(read(0));
        state.SetIterationTime(t.subject.back());
    }
    t.Report(state, "one_thread");
}

// Opening in this process (the document's open, all of it) against `wc -l`.
void BM_Open_vs_WcL(benchmark::State& state) {
    const std::string& path =
        LargeReceiverFile(static_cast<int>(state.range(0)), false, FormOf(state));
    Pairs t;
    for (auto _ : state) {
        t.anchor.push_back(RunProgram({"wc", "-l", path}));
        MeasurementParams params{};
        DataStore store;
        const auto start = std::chrono::steady_clock::now();
        OpenResult r = OpenMeasurementFile(path, params, store);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(store.scanTrace.Size() + store.avTrace.Size());
        t.subject.push_back(Seconds(start));
        state.SetIterationTime(t.subject.back());
        state.counters["points"] =
            static_cast<double>(store.scanTrace.Size() + store.avTrace.Size());
    }
    t.Report(state, "wc_l");
}

constexpr int k1M = 1'000'000;
constexpr int k10M = 10'000'000;

} // namespace

// Memory first, while this process is still small; the runs in this process last.
BENCHMARK(BM_Info_PeakMemory)
    ->ArgNames({"points", "8digit", "shuffled"})
    ->Args({k1M, 1, 0})
    ->Args({k1M, 0, 0})
    ->Args({k10M, 1, 0})
    ->Args({k10M, 0, 0})
    ->Args({k1M, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Info_vs_Cat)
    ->ArgNames({"points", "8digit"})
    ->Args({k10M, 0})
    ->Args({k10M, 1})
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Info_vs_WcL)
    ->ArgNames({"points", "8digit"})
    ->Args({k1M, 1})
    ->Args({k1M, 0})
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Info_vs_WcL)
    ->ArgNames({"points", "8digit"})
    ->Args({k10M, 1})
    ->Args({k10M, 0})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Info_Shuffled_vs_Sorted)
    ->ArgNames({"points", "8digit"})
    ->Args({k1M, 0})
    ->Args({k1M, 1})
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Threads_vs_OneThread)
    ->ArgNames({"points", "8digit"})
    ->Args({k1M, 1})
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_vs_WcL)
    ->ArgNames({"points", "8digit"})
    ->Args({k1M, 1})
    ->Iterations(11)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
