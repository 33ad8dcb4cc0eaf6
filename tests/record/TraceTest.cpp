#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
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

} // namespace
