#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <random>

#include "record/Trace.h"

namespace {

std::vector<std::pair<float, float>> Contents(const SpectrumTrace& t) {
    std::vector<std::pair<float, float>> v;
    for (const auto& p : t.Points())
        v.emplace_back(p.freq, p.level);
    return v;
}

TEST(SpectrumTrace, KeepsOneLevelPerFrequencyTheLastWritten) {
    SpectrumTrace t;
    t.Set(0.15f, 40.0f);
    t.Set(30.0f, 45.0f);
    t.Set(30.0f, 47.0f);
    t.Set(30.0000001f, 48.0f); // the same float as 30.0
    EXPECT_EQ(t.Size(), 2u);
    EXPECT_EQ(t.Find(30.0f), 48.0f);
    EXPECT_EQ(t.Find(0.15f), 40.0f);
    EXPECT_FALSE(t.Find(0.16f).has_value());
    EXPECT_EQ(t.IndexOf(30.0f), 1u);
    EXPECT_EQ(t.IndexOf(1.0f), SpectrumTrace::npos);
}

TEST(SpectrumTrace, OrdersPointsThatArriveOutOfOrder) {
    SpectrumTrace t;
    t.Set(5.0f, 1.0f);
    t.Set(10.0f, 2.0f);
    t.Set(1.0f, 3.0f);  // before everything
    t.Set(10.0f, 4.0f); // replaces a point that came before the out-of-order one
    t.Set(7.0f, 5.0f);
    t.Set(1.0f, 6.0f);
    using P = std::vector<std::pair<float, float>>;
    EXPECT_EQ(Contents(t), (P{{1, 6}, {5, 1}, {7, 5}, {10, 4}}));
    EXPECT_EQ(t.LowerBound(6.0f), 2u);
    EXPECT_EQ(t.LowerBound(100.0f), 4u);

    t.Set(8.0f, 9.0f); // and again after it was read
    EXPECT_EQ(Contents(t), (P{{1, 6}, {5, 1}, {7, 5}, {8, 9}, {10, 4}}));
}

TEST(SpectrumTrace, BehavesLikeAnOrderedMapForAnyOrderOfWrites) {
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        SpectrumTrace t;
        std::map<float, float> reference;
        int n = static_cast<int>(rng() % 300);
        bool ascending = round % 3 == 0;
        for (int i = 0; i < n; ++i) {
            float f = ascending ? static_cast<float>(i / 2) : static_cast<float>(rng() % 50) * 0.5f;
            float level = static_cast<float>(rng() % 1000);
            t.Set(f, level);
            reference[f] = level;
            if (rng() % 17 == 0) { // reads in between must not change the outcome
                EXPECT_EQ(t.Size(), reference.size());
            }
        }
        std::vector<std::pair<float, float>> expected(reference.begin(), reference.end());
        EXPECT_EQ(Contents(t), expected);
    }
}

TEST(SpectrumTrace, ALargeShuffledFileKeepsTheLastLevelOfEachFrequency) {
    // Enough points for the linear-time sort, with repeats, negative frequencies and
    // both zeros (one frequency, as for an ordered map).
    std::mt19937 rng(9);
    SpectrumTrace t;
    std::map<float, float> reference;
    for (int i = 0; i < 50000; ++i) {
        float f = static_cast<float>(static_cast<int>(rng() % 20000) - 500) * 0.01f;
        if (i % 1000 == 0)
            f = (i % 2000 == 0) ? -0.0f : 0.0f;
        float level = static_cast<float>(i);
        t.Set(f, level);
        reference[f] = level;
    }
    std::vector<std::pair<float, float>> expected(reference.begin(), reference.end());
    auto got = Contents(t);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].first, expected[i].first) << i;
        ASSERT_EQ(got[i].second, expected[i].second) << i;
    }
}

TEST(SpectrumTrace, IgnoresFrequenciesThatAreNotNumbers) {
    SpectrumTrace t;
    t.Set(1.0f, 1.0f);
    t.Set(std::numeric_limits<float>::quiet_NaN(), 2.0f);
    t.Set(-std::numeric_limits<float>::infinity(), 3.0f);
    EXPECT_EQ(t.Size(), 2u);
    EXPECT_EQ(t[0].level, 3.0f);
    EXPECT_FALSE(t.Find(std::numeric_limits<float>::quiet_NaN()).has_value());
    t.Clear();
    EXPECT_TRUE(t.Empty());
}

// Points appended in place, in bulk, from any mix of orders: the trace must be what Set
// of each point in turn makes it. Long sorted runs with a few late points and the other
// way round take both ways of merging the parked points in.
TEST(SpectrumTrace, AppendingInBulkIsSettingEachPointInTurn) {
    std::mt19937 rng(11);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int round = 0; round < 300; ++round) {
        SpectrumTrace t;
        std::map<float, float> reference;
        float next = static_cast<float>(rng() % 100);
        for (int batch = 0; batch < 4; ++batch) {
            const std::size_t n = rng() % (round % 10 == 0 ? 20000 : 200);
            const int order =
                static_cast<int>(rng() % 4); // ascending, runs of repeats, late points, random
            std::vector<SpectrumTrace::Point> points;
            for (std::size_t i = 0; i < n; ++i) {
                float f;
                switch (order) {
                case 0:
                    f = next += 0.5f;
                    break;
                case 1:
                    f = next += (rng() % 3 == 0) ? 0.5f : 0.0f;
                    break;
                case 2:
                    f = (rng() % 50 == 0) ? static_cast<float>(rng() % 200)* 0.5f : next += 0.5f;
                    break;
                default:
                    f = static_cast<float>(rng() % 400) * 0.25f - 10.0f;
                }
                if (rng() % 97 == 0)
                    f = nan;
                if (rng() % 89 == 0)
                    f = (rng() % 2) ? 0.0f : -0.0f;
                points.push_back({f, static_cast<float>(rng() % 1000)});
            }
            bool ascending = true;
            for (std::size_t i = 0; i < points.size(); ++i)
                ascending = ascending && !std::isnan(points[i].freq) &&
                            (i == 0 || points[i - 1].freq < points[i].freq);
            for (const auto& p : points)
                if (!std::isnan(p.freq))
                    reference[p.freq] = p.level;
            if (rng() % 3 == 0) {
                for (const auto& p : points)
                    t.Set(p.freq, p.level);
            } else {
                // More room than is written, as a reader that does not know the count; a
                // frequency that is not a number, written or not, is not stored, as Set
                // does not store it.
                if (rng() % 2)
                    std::erase_if(points, [](const auto& p) { return std::isnan(p.freq); });
                const auto room = t.BeginAppend(points.size() + rng() % 5);
                std::copy(points.begin(), points.end(), room.begin());
                t.EndAppend(points.size(), ascending);
            }
            if (rng() % 2) {
                ASSERT_EQ(t.Size(), reference.size()); // reads in between change nothing
            }
        }
        const std::vector<std::pair<float, float>> expected(reference.begin(), reference.end());
        ASSERT_EQ(Contents(t), expected) << "round " << round;
    }
}

TEST(SpectrumTrace, TellsEveryChangeOfItsPoints) {
    SpectrumTrace a, b;
    EXPECT_EQ(a.Generation(), b.Generation()); // both empty
    std::vector<std::uint64_t> seen{a.Generation()};
    const auto changed = [&](const SpectrumTrace& t) {
        const bool fresh = std::find(seen.begin(), seen.end(), t.Generation()) == seen.end();
        seen.push_back(t.Generation());
        return fresh;
    };
    a.Set(2.0f, 1.0f);
    EXPECT_TRUE(changed(a));
    b.Set(2.0f, 1.0f); // the same points in another trace are still another change
    EXPECT_TRUE(changed(b));
    a.Set(1.0f, 1.0f); // parked
    EXPECT_TRUE(changed(a));
    a.Points(); // sorted in: the points move
    EXPECT_TRUE(changed(a));
    a.Points();
    EXPECT_FALSE(changed(a));
    a.BeginAppend(3)[0] = {5.0f, 5.0f};
    a.EndAppend(1, true);
    EXPECT_TRUE(changed(a));
    a.Clear();
    EXPECT_TRUE(changed(a));
}

// A correction by frequency sees the points in ascending order, parked ones sorted in
// first, and changes only their levels; whatever was built from the old levels learns
// of it.
TEST(SpectrumTrace, ChangesLevelsPointByPointInAscendingFrequency) {
    SpectrumTrace t;
    t.Set(10.0f, 40.0f);
    t.Set(1.0f, 30.0f); // parked
    t.Set(100.0f, 50.0f);
    t.Set(1.0f, 35.0f); // replaces the parked level
    std::vector<float> seen;
    t.ChangeLevels([&](const SpectrumTrace::Point& p) {
        seen.push_back(p.freq);
        return p.freq >= 100.0f ? p.level : p.level + p.freq;
    });
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 10.0f, 100.0f}));
    EXPECT_EQ(Contents(t), (std::vector<std::pair<float, float>>{
                               {1.0f, 36.0f}, {10.0f, 50.0f}, {100.0f, 50.0f}}));
    EXPECT_EQ(t.Replaced(), 1u);

    // Nothing left to sort in: the change of the levels alone is told.
    const std::uint64_t before = t.Generation();
    t.ChangeLevels([](const SpectrumTrace::Point& p) { return p.level - 1.0f; });
    EXPECT_NE(t.Generation(), before);
    EXPECT_EQ(t.Find(10.0f), 49.0f);

    SpectrumTrace empty;
    empty.ChangeLevels([](const SpectrumTrace::Point&) -> float {
        ADD_FAILURE() << "an empty trace has no level";
        return 0.0f;
    });
    EXPECT_TRUE(empty.Empty());
}

// Sorting many parked points in on several threads gives what one thread gives: for
// frequencies spread wide and packed close (fewer keys than buckets), repeats, both
// zeros, negative ones, one frequency only, and sorted points before the parked ones
// that are more and fewer than they.
TEST(SpectrumTrace, SortingParkedPointsOnThreadsIsSortingThemOnOne) {
    std::mt19937 rng(5);
    struct Case {
        const char* what;
        std::function<float()> freq;
        std::size_t sortedFirst;
    } cases[] = {
        {"wide",
         [&] { return std::ldexp(static_cast<float>(rng() % 100000), int(rng() % 40) - 20); }, 0},
        {"close", [&] { return 1000.0f + static_cast<float>(rng() % 1500) * 0x1p-13f; }, 10},
        {"signs",
         [&] { return static_cast<float>(static_cast<int>(rng() % 20001) - 10000) * 0.5f; }, 0},
        {"zeros", [&] { return rng() % 2 ? 0.0f : -0.0f; }, 0},
        {"late few", [&] { return static_cast<float>(rng() % 300000) * 0.25f; }, 250000},
        {"late many", [&] { return static_cast<float>(rng() % 300000) * 0.25f; }, 40000},
    };
    for (const Case& c : cases) {
        SpectrumTrace threaded, single;
        std::map<float, float> reference;
        const auto set = [&](float f, float level) {
            threaded.Set(f, level);
            single.Set(f, level);
            reference[f] = level;
        };
        for (std::size_t i = 0; i < c.sortedFirst; ++i)
            set(static_cast<float>(i) * 0.3f, static_cast<float>(i));
        for (int i = 0; i < 150000; ++i)
            set(c.freq(), static_cast<float>(rng() % 1000));
        const SpectrumTrace* traces[] = {&threaded};
        SpectrumTrace::MergeParked(traces, 5);
        const auto got = Contents(threaded);
        ASSERT_EQ(got, Contents(single)) << c.what;
        ASSERT_EQ(got, (std::vector<std::pair<float, float>>(reference.begin(), reference.end())))
            << c.what;
    }
}

} // namespace

namespace {

// Large pages are asked for ahead of the writing of a room, only those the points are
// expected to fill wholly (never the one partly written, nor the one they end in), and
// each once however often the reader tells how far it expects them.
TEST(LargePagesAhead, AsksOnlyForThePagesThePointsAreToFillAndEachOnce) {
    constexpr std::uintptr_t kPage = 2u << 20;
    // Room to point into (address space only: nothing of it is written).
    const std::unique_ptr<char[]> room(new char[10 * kPage]);
    const std::uintptr_t base =
        (reinterpret_cast<std::uintptr_t>(room.get()) + kPage - 1) & ~(kPage - 1);
    const auto at = [&](double pages) {
        return reinterpret_cast<const void*>(base + static_cast<std::uintptr_t>(pages * kPage));
    };
    using Range = std::pair<std::uintptr_t, std::uintptr_t>;
    const auto pages = [&](std::uintptr_t from, std::uintptr_t to) {
        return Range{base + from * kPage, base + to * kPage};
    };
    LargePagesAhead ahead;
    // Written into the first page, expected half into the fourth: the second and third.
    EXPECT_EQ(ahead.Ask(at(0.1), at(3.5)), pages(1, 3));
    // Further on, expected no further than asked: nothing.
    EXPECT_EQ(ahead.Ask(at(1.2), at(3.9)), Range(0, 0));
    // Expected further: the pages after those asked for, up to the one they end in.
    EXPECT_EQ(ahead.Ask(at(1.5), at(6.0)), pages(3, 6));
    // Written past what was asked: from the next page on only.
    EXPECT_EQ(ahead.Ask(at(7.25), at(9.0)), pages(8, 9));
    EXPECT_EQ(ahead.Ask(at(9.0), at(9.0)), Range(0, 0));
}

} // namespace
