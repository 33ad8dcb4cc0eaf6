// Repainting the graph: both traces at 10^6 and 10^7 points each, on the logarithmic
// axis, drawn into an image as the screen does. The screen walks the traces through
// their indexes; beside it, in the same run, the plain walk of every point, which the
// indexed walk must equal vertex for vertex. The repaint's cost should grow with the
// plot's width and hardly with the points.
//
// A reference scan of as many points laid over the measurement walks through the same
// indexes: the repaint with one, beside today's repaint without, in the same run.
//
// Each repaint is timed in turn with its anchor; the figures are the medians, the ratio
// the median of the pairs' ratios.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <random>

#include "BenchSupport.h"
#include "graph/PlotFrame.h"
#include "graph/TraceIndex.h"
#include "platform/PainterDc.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/ReferenceScans.h"

namespace {

struct Scan {
    MeasurementParams params{};
    DataStore store;
    TraceIndexes indexes;
    double indexBuildSeconds = 0;
    explicit Scan(int points) {
        applyDefaults(params, store.testHeader);
        params.freqStep = 29.85 / points;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
        const float limit[][2] = {{0.15f, 66}, {0.15f, 56}, {0.5f, 56}, {5, 60}, {30, 60},
                                  {0.15f, 56}, {0.15f, 46}, {0.5f, 46}, {5, 50}, {30, 50}};
        for (int i = 0; i < 10; ++i) {
            store.limits.limitFreq[i] = limit[i][0];
            store.limits.limitLevel[i] = limit[i][1];
        }
        const double ratio = std::log(200.0);
        for (int i = 0; i < points; ++i) {
            float f = static_cast<float>(0.15 * std::exp(ratio * i / points));
            float pk = 55.0f - 10.0f * std::log10(f / 0.15f) + noise(rng);
            store.scanTrace.Set(f, pk);
            store.avTrace.Set(f, pk - 10.0f);
        }
        store.scanTrace.Points(); // settled before anything is timed
        store.avTrace.Points();
        // The indexes are made once per change of the traces, not per repaint.
        const auto start = std::chrono::steady_clock::now();
        indexes.Scan(store);
        indexes.Average(store);
        indexBuildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

Scan& ScanOf(int points) {
    static std::map<int, std::unique_ptr<Scan>> scans;
    auto& s = scans[points];
    if (!s)
        s = std::make_unique<Scan>(points);
    return *s;
}

// One repaint of a plot `width` pixels wide into an image; `indexed` walks the traces
// through their indexes as the screen does. Returns the seconds it took.
double Repaint(Scan& scan, int width, bool indexed, QImage& image) {
    const auto start = std::chrono::steady_clock::now();
    {
        QPainter painter(&image);
        PainterDc dc(painter);
        dc.FillSolidRect(Rect{0, 0, image.width(), image.height()}, Rgb(255, 255, 255));
        const PlotView view{scan.params, scan.store, ZoomState{},
                            indexed ? &scan.indexes : nullptr};
        DrawPlotFrame(view, dc, 0, Rect{50, 60, 50 + width, 660});
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The screen's repaint against the plain walk of every point, in one run.
void BM_Repaint_vs_PlainWalk(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    Scan& scan = ScanOf(points);
    QImage indexedImage(width + 100, 700, QImage::Format_RGB32);
    QImage plainImage(width + 100, 700, QImage::Format_RGB32);
    PairedTimes t;
    for (auto _ : state) {
        const double indexed = Repaint(scan, width, true, indexedImage);
        state.SetIterationTime(indexed);
        t.Add(indexed, Repaint(scan, width, false, plainImage));
    }
    if (indexedImage != plainImage)
        state.SkipWithError("the indexed walk drew other pixels than the plain one");
    state.counters["repaint_ms"] = t.MedianSubject() * 1e3;
    state.counters["plain_ms"] = t.MedianAnchor() * 1e3;
    state.counters["ratio"] = t.MedianRatio();
    state.counters["index_build_ms"] = scan.indexBuildSeconds * 1e3;
}

// A reference of `points` points in each trace: an earlier scan of the same device,
// 6 dB higher, with its own noise.
const ReferenceScans& ReferencesOf(int points) {
    static std::map<int, std::unique_ptr<ReferenceScans>> all;
    auto& refs = all[points];
    if (!refs) {
        refs = std::make_unique<ReferenceScans>();
        ReferenceScan scan;
        scan.name = "before.bsa";
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
        const double ratio = std::log(200.0);
        for (int i = 0; i < points; ++i) {
            const float f = static_cast<float>(0.15 * std::exp(ratio * (i + 0.5) / points));
            const float pk = 61.0f - 10.0f * std::log10(f / 0.15f) + noise(rng);
            scan.scanTrace.Set(f, pk);
            scan.avTrace.Set(f, pk - 10.0f);
        }
        scan.scanTrace.Points();
        scan.avTrace.Points();
        refs->Add(std::move(scan));
    }
    return *refs;
}

double RepaintWith(Scan& scan, const ReferenceScans* refs, int width, bool indexed, QImage& image) {
    const auto start = std::chrono::steady_clock::now();
    {
        QPainter painter(&image);
        PainterDc dc(painter);
        dc.FillSolidRect(Rect{0, 0, image.width(), image.height()}, Rgb(255, 255, 255));
        const PlotView view{scan.params, scan.store, ZoomState{}, indexed ? &scan.indexes : nullptr,
                            refs};
        DrawPlotFrame(view, dc, 0, Rect{50, 60, 50 + width, 660});
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The screen's repaint with a reference as large as the measurement, against today's
// repaint without one, in one run; the first repaint with the reference is checked
// against the plain walk of every point.
void BM_RepaintWithReference_vs_Repaint(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    Scan& scan = ScanOf(points);
    const ReferenceScans& refs = ReferencesOf(points);
    QImage with(width + 100, 700, QImage::Format_RGB32);
    QImage without(width + 100, 700, QImage::Format_RGB32);
    // The reference's indexes are made at its first paint, once: that paint is timed
    // apart (the benchmark runs this function more than once).
    static std::map<int, double> firstPaints;
    const double paint = RepaintWith(scan, &refs, width, true, with);
    const double firstPaint = firstPaints.emplace(points, paint).first->second;
    QImage plain(width + 100, 700, QImage::Format_RGB32);
    RepaintWith(scan, &refs, width, false, plain);
    if (with != plain)
        state.SkipWithError(
            "the indexed walk of the reference drew other pixels than the plain one");
    PairedTimes t;
    for (auto _ : state) {
        const double withTime = RepaintWith(scan, &refs, width, true, with);
        state.SetIterationTime(withTime);
        t.Add(withTime, RepaintWith(scan, nullptr, width, true, without));
    }
    state.counters["with_reference_ms"] = t.MedianSubject() * 1e3;
    state.counters["without_ms"] = t.MedianAnchor() * 1e3;
    state.counters["ratio"] = t.MedianRatio();
    state.counters["first_paint_ms"] = firstPaint * 1e3;
}

} // namespace

BENCHMARK(BM_RepaintWithReference_vs_Repaint)
    ->ArgNames({"points", "width"})
    ->Args({10'000'000, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Repaint_vs_PlainWalk)
    ->ArgNames({"points", "width"})
    ->Args({1'000'000, 1000})
    ->Args({10'000'000, 500})
    ->Args({10'000'000, 1000})
    ->Args({10'000'000, 2000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
