#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <latch>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif

// Work spread over threads, for the few jobs that are worth it (reading a large file,
// sorting its points in).

// The processors this process may run on.
inline unsigned UsableCpus() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// Processors that other work of this process keeps busy while a file is read (a thread
// setting aside the room of a file to be written): a reading takes threads for the
// others only, as the blocks of a reading wait for the slowest of its threads.
inline std::atomic<unsigned> gCpusKeptBusy{0};

// Tells the readings that start while it lives that a thread of this process keeps a
// processor busy.
class CpuKeptBusy final {
  public:
    CpuKeptBusy() { gCpusKeptBusy.fetch_add(1, std::memory_order_relaxed); }
    ~CpuKeptBusy() { gCpusKeptBusy.fetch_sub(1, std::memory_order_relaxed); }
    CpuKeptBusy(const CpuKeptBusy&) = delete;
    CpuKeptBusy& operator=(const CpuKeptBusy&) = delete;
};

// The processors a reading may take: those this process may run on, less those kept
// busy, and at least one.
inline unsigned ReadingCpus() {
    const unsigned cpus = UsableCpus();
    const unsigned busy = gCpusKeptBusy.load(std::memory_order_relaxed);
    return cpus > busy ? cpus - busy : 1;
}

// Files below this many bytes are read on one thread.
inline constexpr std::uint64_t kParallelReadBytes = 2u << 20;

// The threads that pay for reading a file of `bytes`, a thread for every
// `bytesPerThread` of it. Each thread holds some 200 KiB of blocks, buffers and stack:
// at a million points a trace fifteen of them are more than a byte a point, for a few
// milliseconds gained. Beyond 16 the reading runs into the speed of memory anyway.
inline unsigned ReadingThreadsFor(std::uint64_t bytes, std::uint64_t bytesPerThread) {
    if (bytes < kParallelReadBytes)
        return 1;
    constexpr std::uint64_t kMaxThreads = 16;
    return static_cast<unsigned>(std::max<std::uint64_t>(
        1, std::min<std::uint64_t>({ReadingCpus(), kMaxThreads, bytes / bytesPerThread})));
}

// Runs `work(k)` for k from 0 to count - 1 on up to `threads` threads (the calling one
// among them), each taking the next k as it is free; returns when all are done. The
// first exception is passed on (the work not yet begun is then left undone).
template <typename Work> void RunOnThreads(unsigned threads, std::size_t count, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto run = [&] {
        try {
            for (std::size_t k; (k = next.fetch_add(1)) < count;)
                work(k);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads && t < count; ++t) {
            try {
                helpers.emplace_back(run);
            } catch (const std::system_error&) {
                break; // no more threads to be had: fewer do the same work
            }
        }
        run();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Runs `body(t, parts, step)` on `parts` threads at once (t from 0 to parts - 1, 0 the
// calling thread; parts is `threads`, or fewer when no more threads are to be had), for
// work in steps that each need all of the step before: `step()` returns once every
// thread has called it. Making threads costs more than a short step, so one set of
// threads does all the steps. A thread whose body throws leaves the others to finish
// without it; the first exception is passed on when all are done.
template <typename Body> void RunTogether(unsigned threads, const Body& body) {
    std::mutex failureLock;
    std::exception_ptr failure;
    std::latch start(1);
    std::optional<std::barrier<>> steps;
    unsigned parts = 1;
    const auto run = [&](unsigned t) {
        start.wait();
        const auto step = [&] { steps->arrive_and_wait(); };
        try {
            body(t, parts, step);
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
            }
            steps->arrive_and_drop();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(run, t);
            } catch (const std::system_error&) {
                break;
            }
        }
        parts = static_cast<unsigned>(helpers.size()) + 1;
        steps.emplace(static_cast<std::ptrdiff_t>(parts));
        start.count_down();
        run(0);
    }
    if (failure)
        std::rethrow_exception(failure);
}
