// Repainting the graph: both traces at a million points each in a 1000-pixel plot on
// the logarithmic axis, drawn into an image as the screen does, and into a context
// that draws nothing (the cost of the walk itself).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <random>

#include "graph/PlotFrame.h"
#include "platform/PainterDc.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

namespace {

// Draws nothing; keeps the current position like a real context.
class NullDc final : public Dc {
public:
    GdiHandle CreatePen(PenStyle, int, Color) override { return ++next_; }
    GdiHandle CreateFont(const FontSpec&) override { return ++next_; }
    GdiHandle SelectObject(GdiHandle) override { return 1; }
    void DeleteObject(GdiHandle) override {}
    void MoveTo(int x, int y) override { pos_ = {x, y}; }
    void LineTo(int x, int y) override {
        pos_ = {x, y};
        ++segments;
    }
    Point GetCurrentPosition() const override { return pos_; }
    Color SetTextColor(Color) override { return 0; }
    Color SetBkColor(Color) override { return 0; }
    int SetBkMode(int) override { return OPAQUE; }
    void TextOut(int, int, std::string_view) override {}
    void FillSolidRect(const Rect&, Color) override {}
    void FillRect(const Rect&, Color) override {}
    void Rectangle(const Rect&) override {}
    long segments = 0;

private:
    GdiHandle next_ = 16;
    Point pos_;
};

struct Scan {
    MeasurementParams params{};
    DataStore store;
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
    }
};

const Rect kPlot{50, 60, 1050, 660};

void BM_DrawPlotFrame_1M_Image(benchmark::State& state) {
    static Scan scan(1'000'000);
    QImage image(1300, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PainterDc dc(painter);
        dc.FillSolidRect(Rect{0, 0, 1300, 800}, Rgb(255, 255, 255));
        DrawPlotFrame(PlotView{scan.params, scan.store, ZoomState{}}, dc, 0, kPlot);
    }
    state.counters["points"] = 2e6;
}

void BM_DrawPlotFrame_1M_NullDc(benchmark::State& state) {
    static Scan scan(1'000'000);
    long segments = 0;
    for (auto _ : state) {
        NullDc dc;
        DrawPlotFrame(PlotView{scan.params, scan.store, ZoomState{}}, dc, 0, kPlot);
        segments = dc.segments;
    }
    state.counters["segments"] = static_cast<double>(segments);
}

// The walk's cost is linear in the points: the same plot at a tenth of them.
void BM_DrawPlotFrame_100k_NullDc(benchmark::State& state) {
    static Scan scan(100'000);
    for (auto _ : state) {
        NullDc dc;
        DrawPlotFrame(PlotView{scan.params, scan.store, ZoomState{}}, dc, 0, kPlot);
    }
}

} // namespace

BENCHMARK(BM_DrawPlotFrame_1M_Image)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPlotFrame_1M_NullDc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPlotFrame_100k_NullDc)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
