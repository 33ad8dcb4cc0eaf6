// Exporting the report bitmap of a receiver text file of 100,000 points a trace: the
// whole save, from drawing the picture to the renamed file, beside the open of the same
// file in the same run (the median of the pairs' ratios); and the save's two halves.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <QGuiApplication>
#include <string>

#include "BenchSupport.h"
#include "graph/GraphView.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "report/BitmapExport.h"
#include "report/ReportPage.h"

namespace {

constexpr int kPoints = 100'000;

struct Opened {
    MeasurementParams params{};
    DataStore store;
    int fileKind = 0;

    Opened() {
        applyDefaults(params, store.testHeader);
        const OpenResult r = OpenMeasurementFile(LargeReceiverFile(kPoints, false), params, store);
        fileKind = r.fileKind;
        // A usual report: a limit standard and six points of each detector.
        const float limit[][2] = {{0.15f, 66}, {0.15f, 56}, {0.5f, 56}, {5, 60}, {30, 60},
                                  {0.15f, 56}, {0.15f, 46}, {0.5f, 46}, {5, 50}, {30, 50}};
        for (int i = 0; i < 10; ++i) {
            store.limits.limitFreq[i] = limit[i][0];
            store.limits.limitLevel[i] = limit[i][1];
        }
        for (int k = 0; k < 6; ++k)
            for (int c = 0; c < 2; ++c)
                store.finalTests.rows[c].push_back({0.2f + 3.0f * static_cast<float>(k),
                                                    45.0f - 2.0f * static_cast<float>(k + c)});
    }
    PlotView View() const { return PlotView{params, store, ZoomState{}}; }
};

Opened& Report() {
    static Opened opened;
    return opened;
}

const ReportTime kNow{2026, 1, 2, 3, 4};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The whole save beside its anchor, the open of the same file in this process, in turn.
void BM_ExportBitmap_vs_Open_Report100k(benchmark::State& state) {
    Opened& r = Report();
    const std::string& file = LargeReceiverFile(kPoints, false);
    const std::string path =
        (std::filesystem::temp_directory_path() / "ravur-bench-report.bmp").string();
    PairedTimes t;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!ExportBitmap(path, r.View(), r.fileKind, kNow)) {
            state.SkipWithError("the bitmap could not be written");
            break;
        }
        const double exported = Seconds(start);
        MeasurementParams params{};
        DataStore store;
        applyDefaults(params, store.testHeader);
        start = std::chrono::steady_clock::now();
        const OpenResult opened = OpenMeasurementFile(file, params, store);
        const double open = Seconds(start);
        if (!opened.opened) {
            state.SkipWithError("the file did not open");
            break;
        }
        state.SetIterationTime(exported);
        t.Add(exported, open);
    }
    state.counters["export_ms"] = t.MedianSubject() * 1e3;
    state.counters["open_ms"] = t.MedianAnchor() * 1e3;
    state.counters["ratio"] = t.MedianRatio();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["points"] = static_cast<double>(r.store.scanTrace.Size());
    std::filesystem::remove(path);
}

void BM_RenderReportPicture_100k(benchmark::State& state) {
    Opened& r = Report();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderBitmapPicture(r.View(), r.fileKind, kNow));
}

void BM_EncodeBitmap(benchmark::State& state) {
    Opened& r = Report();
    const QImage picture = RenderBitmapPicture(r.View(), r.fileKind, kNow);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeBitmap(picture));
}

} // namespace

BENCHMARK(BM_ExportBitmap_vs_Open_Report100k)
    ->Iterations(21)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderReportPicture_100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBitmap)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The file is made by a child process: before Qt starts its threads.
    LargeReceiverFile(kPoints, false);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
