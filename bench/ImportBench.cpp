// Opening other receivers' exports: 10^6 points in each of two traces, as a semicolon
// trace export and as a tab-separated table, beside the same points as a receiver text
// file in the same run. The aim is within 2x of the receiver text file.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"

namespace {

enum class Form { ReceiverText, TraceExport, Table };

// Writes, once, the same sweep from 150 kHz to 30 MHz in the form asked.
const std::string& File(Form form, int points) {
    static std::string paths[3];
    std::string& path = paths[static_cast<int>(form)];
    if (!path.empty())
        return path;
    const char* names[] = {"bsa", "dat", "txt"};
    path = (std::filesystem::temp_directory_path() /
            ("ravur-bench-import-" + std::to_string(points) + "." + names[static_cast<int>(form)]))
               .string();
    if (std::filesystem::exists(path))
        return path;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
    std::vector<double> hz(static_cast<std::size_t>(points));
    std::vector<float> peak(hz.size()), average(hz.size());
    for (std::size_t i = 0; i < hz.size(); ++i) {
        hz[i] = 150000.0 + 29850000.0 * static_cast<double>(i) / points;
        peak[i] = 50.0f - 8.0f * std::log10(static_cast<float>(hz[i]) / 150000.0f) + noise(rng);
        average[i] = peak[i] - 10.0f;
    }
    std::ofstream out(path, std::ios::binary);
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

void BM_OpenExport_vs_ReceiverText(benchmark::State& state) {
    const Form form = static_cast<Form>(state.range(0));
    const int points = 1'000'000;
    const std::string& exportFile = File(form, points);
    const std::string& receiverFile = File(Form::ReceiverText, points);
    double exported = 0, receiver = 0;
    for (auto _ : state) {
        const double e = Open(exportFile);
        const double r = Open(receiverFile);
        if (e < 0 || r < 0) {
            state.SkipWithError("a file did not open");
            break;
        }
        state.SetIterationTime(e);
        exported += e;
        receiver += r;
    }
    state.counters["export_ms"] = exported / static_cast<double>(state.iterations()) * 1e3;
    state.counters["receiver_text_ms"] = receiver / static_cast<double>(state.iterations()) * 1e3;
    state.counters["ratio"] = exported / receiver;
}

} // namespace

BENCHMARK(BM_OpenExport_vs_ReceiverText)
    ->ArgName("form")
    ->Arg(static_cast<int>(Form::TraceExport))
    ->Arg(static_cast<int>(Form::Table))
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
