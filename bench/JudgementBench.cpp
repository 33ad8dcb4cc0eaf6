// The judgement of a scan: every point of both traces against the limit in force, in
// one pass, beside the plain walk over the same points (the least any pass over them
// can cost).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "corrections/CorrectionTable.h"
#include "judgement/Judgement.h"
#include "record/DataStore.h"

namespace {

// A conducted scan of `points` points in each trace from 0.15 to 30 MHz in log f,
// peaks and noise under the shipped class B limit (its chain of slopes and its steps).
const DataStore& ScanOf(int points) {
    static std::map<int, std::unique_ptr<DataStore>> scans;
    std::unique_ptr<DataStore>& store = scans[points];
    if (store)
        return *store;
    store = std::make_unique<DataStore>();
    const auto limit =
        ReadCorrectionTable(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/CISPR32B-CE.lmt");
    for (std::size_t i = 0; limit && i < limit->size() && i < kTablePoints; ++i) {
        store->limits.limitFreq[i] = (*limit)[i].freq;
        store->limits.limitLevel[i] = (*limit)[i].level;
    }
    store->limitGrounds.origin = LimitOrigin::Library;
    store->mainDetector = MainDetector::Peak;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(0.0f, 6.0f);
    for (SpectrumTrace* trace : {&store->scanTrace, &store->avTrace}) {
        const std::span<SpectrumTrace::Point> room = trace->BeginAppend(points);
        for (int i = 0; i < points; ++i) {
            const double f = 0.15 * std::pow(200.0, double(i) / (points - 1));
            const bool peak = i % 997 == 0;
            room[i] = {static_cast<float>(f), (peak ? 45.0f : 25.0f) + noise(rng) -
                                                  (trace == &store->avTrace ? 10.0f : 0.0f)};
        }
        trace->EndAppend(room.size(), true);
    }
    return *store;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Judge_vs_PlainWalk(benchmark::State& state) {
    const DataStore& store = ScanOf(static_cast<int>(state.range(0)));
    PairedTimes t;
    double sum = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const Judgement j = JudgeMeasurement(store);
        const double judged = Seconds(start);
        benchmark::DoNotOptimize(j.verdict);
        start = std::chrono::steady_clock::now();
        for (const SpectrumTrace* trace : {&store.scanTrace, &store.avTrace})
            for (const auto& point : trace->Points())
                sum += point.level - point.freq;
        benchmark::DoNotOptimize(sum);
        t.Add(judged, Seconds(start));
        state.SetIterationTime(judged);
    }
    state.counters["judge_ms"] = t.MedianSubject() * 1e3;
    state.counters["plain_ms"] = t.MedianAnchor() * 1e3;
    state.counters["ratio"] = t.MedianRatio();
}

BENCHMARK(BM_Judge_vs_PlainWalk)
    ->ArgNames({"points"})
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
