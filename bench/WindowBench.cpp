// The window's first paint: from the start of the program object to the view's first
// picture of a file of 10^7 + 10^7 points, opened from the command line, beside `wc -l`
// on the same file in the same run.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <QApplication>
#include <QEvent>
#include <QString>
#include <unistd.h>

#include "app/CRavurApp.h"
#include "BenchSupport.h"
#include "graph/CRavurView.h"
#include "record/Globals.h"

namespace {

// Notes the first paint of the widget it watches.
class FirstPaint final : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

void BM_FirstPaint_vs_WcL(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const std::string& file = LargeReceiverFile(points, false);
    // A working folder of its own, as a user's would be.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ravur-bench-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "sysdata");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    PairedTimes t;
    for (auto _ : state) {
        double window = 0;
        gParams = MeasurementParams{};
        gStore = DataStore{};
        const auto start = std::chrono::steady_clock::now();
        {
            CRavurApp app(QString::fromStdString((folder / "Ravur.conf").string()));
            FirstPaint watch;
            // The view exists once the program object has started; its first paint comes
            // with the first turn of the event loop after the window is shown.
            if (!app.InitInstance(QString::fromStdString(file))) {
                state.SkipWithError("the file did not open");
                break;
            }
            app.GetView()->installEventFilter(&watch);
            app.GetView()->update();
            while (!watch.painted)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            window = seconds;
        }
        t.Add(window, RunProgram({"wc", "-l", file}));
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
    state.counters["first_paint_s"] = t.MedianSubject();
    state.counters["wc_l_s"] = t.MedianAnchor();
    state.counters["ratio"] = t.MedianRatio();
}

} // namespace

BENCHMARK(BM_FirstPaint_vs_WcL)
    ->ArgName("points")
    ->Arg(10'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
