#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

#include "record/Parallel.h"

namespace {

// A reading takes a thread for every so many bytes, up to the processors this process
// may run on (at most 16), less those that other work of the process keeps busy
// meanwhile, and never none.
TEST(ReadingThreads, FollowTheBytesAndTheProcessorsNotKeptBusy) {
    constexpr std::uint64_t kMiB = 1u << 20;
    const unsigned cpus = UsableCpus();
    const unsigned all = std::min(cpus, 16u);
    EXPECT_EQ(ReadingThreadsFor(kParallelReadBytes - 1, kMiB), 1u);
    EXPECT_EQ(ReadingThreadsFor(3 * kMiB, kMiB), std::min(all, 3u));
    EXPECT_EQ(ReadingThreadsFor(1000 * kMiB, kMiB), all);
    {
        const CpuKeptBusy one;
        EXPECT_EQ(ReadingThreadsFor(1000 * kMiB, kMiB), std::min(std::max(cpus - 1, 1u), 16u));
        const CpuKeptBusy two;
        EXPECT_EQ(ReadingThreadsFor(1000 * kMiB, kMiB), std::min(cpus > 2 ? cpus - 2 : 1u, 16u));
    }
    EXPECT_EQ(ReadingThreadsFor(1000 * kMiB, kMiB), all);
}

} // namespace
