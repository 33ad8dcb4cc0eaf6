// The CSV export of a receiver text file of 10^7 points in each trace (eight-digit
// frequencies, so that no two points share one): `ravur --export OUT.csv` beside
// `ravur --info` on the same file, taken in turn, the figure the median of the pairs'
// ratios; and the export's peak memory, as wait4 tells it, per point of both traces
// once 64 MiB are set aside for the program itself and the blocks in flight.
//
// The file read comes from the page cache, so the export that is compared is written to
// memory too (/dev/shm): the program's own work. The same export to the disk is told
// beside it; its safe write ends with a sync, which waits for the disk's own speed
// (some 0.35 s for these 223 MB on a virtual disk, with other jobs writing).
#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"

namespace {

constexpr int kPoints = 10'000'000;
constexpr double kSetAside = 64.0 * 1024 * 1024;

// Where the export is written: in memory (/dev/shm, as the file read is in the page
// cache), or beside the file read, on the disk, whose sync is the disk's speed.
std::string OutputIn(const std::filesystem::path& folder) {
    return (folder / ("ravur-bench-export-" + std::to_string(getpid()) + ".csv")).string();
}

void BM_ExportCsv_vs_Info(benchmark::State& state) {
    const std::string& file = LargeReceiverFile(kPoints, false, NumberForm::EightDigits);
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    const std::string inMemory = OutputIn(std::filesystem::is_directory(shm) ? shm : temp);
    const std::string onDisk = OutputIn(temp);
    RunProgram({RAVUR_EXECUTABLE, "--info", file}); // the file in the page cache
    PairedTimes memory, disk;
    long peakKiB = 0;
    for (auto _ : state) {
        int infoStatus = 0, memoryStatus = 0, diskStatus = 0;
        rusage usage{};
        const double info = RunProgram({RAVUR_EXECUTABLE, "--info", file}, nullptr, &infoStatus);
        // Each export makes its file anew, as an export to a new name does: replacing
        // the file of the run before would add the system's freeing of its 223 MB.
        std::error_code gone;
        std::filesystem::remove(inMemory, gone);
        std::filesystem::remove(onDisk, gone);
        const double csv =
            RunProgram({RAVUR_EXECUTABLE, "--export", inMemory, file}, &usage, &memoryStatus);
        const double synced =
            RunProgram({RAVUR_EXECUTABLE, "--export", onDisk, file}, nullptr, &diskStatus);
        if (infoStatus != 0 || memoryStatus != 0 || diskStatus != 0) {
            state.SkipWithError("ravur --info or --export failed");
            break;
        }
        memory.Add(csv, info);
        disk.Add(synced, info);
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
        state.SetIterationTime(csv);
    }
    std::error_code ignored;
    std::filesystem::remove(inMemory, ignored);
    std::filesystem::remove(onDisk, ignored);
    state.counters["export_ms"] = memory.MedianSubject() * 1e3;
    state.counters["info_ms"] = memory.MedianAnchor() * 1e3;
    state.counters["ratio"] = memory.MedianRatio();
    state.counters["to_disk_ms"] = disk.MedianSubject() * 1e3;
    state.counters["ratio_to_disk"] = disk.MedianRatio();
    state.counters["peak_rss_MB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["bytes_per_point"] =
        (static_cast<double>(peakKiB) * 1024.0 - kSetAside) / (2.0 * kPoints);
}

} // namespace

BENCHMARK(BM_ExportCsv_vs_Info)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
