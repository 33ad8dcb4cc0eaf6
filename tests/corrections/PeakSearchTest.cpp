#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "corrections/LimitLookup.h"
#include "corrections/PeakSearch.h"

namespace {

// A trace with points at 1, 2, 3, ... MHz and the given levels.
SpectrumTrace Trace(const std::vector<float>& levels) {
    SpectrumTrace t;
    for (std::size_t i = 0; i < levels.size(); ++i)
        t.Set(static_cast<float>(i + 1), levels[i]);
    return t;
}

// A flat quasi-peak limit of `level` from 0.5 MHz to `to` MHz.
LimitTable Flat(float level, float to) {
    LimitTable t{};
    t.limitFreq[0] = 0.5f;
    t.limitLevel[0] = level;
    t.limitFreq[1] = to;
    t.limitLevel[1] = level;
    return t;
}

std::vector<float> Frequencies(const std::vector<SpectrumTrace::Point>& points) {
    std::vector<float> f;
    for (const auto& p : points)
        f.push_back(p.freq);
    return f;
}

TEST(PeakSearch, PicksThePeaksByTheirMarginAndSpacing) {
    const LimitTable none{};
    const LimitTable flat10 = Flat(10, 100);
    struct Case {
        const char* what;
        std::vector<float> levels;
        LimitTable limits;
        PeakSearchSettings settings;
        std::vector<float> frequencies;
    } cases[] = {
        {"peaks, listed by frequency", {1, 3, 2, 5, 4}, flat10, {6, 1, 20}, {2, 4}},
        {"a plateau counts once, at its first point", {1, 4, 4, 4, 2}, flat10, {6, 1, 20}, {2}},
        {"a plateau that falls back to its level is no peak", {4, 4, 6, 6, 9}, flat10, {6, 1, 20}, {5}},
        {"the ends count above their one neighbour", {5, 3, 4}, flat10, {6, 1, 20}, {1, 3}},
        {"one level throughout has no peak", {4, 4, 4}, flat10, {6, 1, std::nullopt}, {}},
        {"the spacing hides a neighbour", {1, 9, 1, 8, 1, 7, 1}, flat10, {6, 3, 20}, {2, 6}},
        {"of two alike the lower frequency", {1, 8, 1, 8, 1}, flat10, {1, 1, 20}, {2}},
        {"the highest margins up to the count", {1, 8, 1, 9, 1, 7, 1}, flat10, {2, 1, 20}, {2, 4}},
        {"within the margin only", {1, 8, 1, 12, 1}, flat10, {6, 1, 1.0}, {4}},
        {"no limit and a margin: none", {1, 8, 1}, none, {6, 1, 20}, {}},
        {"no limit, any: by level", {1, 8, 1, 9, 1}, none, {1, 1, std::nullopt}, {4}},
        // The limit ends at 3 MHz: the peak at 4 MHz comes after the limited one, though
        // higher.
        {"the peaks without a limit after those with one", {1, 5, 1, 30, 1}, Flat(10, 3),
         {1, 1, std::nullopt}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpectrumTrace t = Trace(c.levels);
        const auto peaks = SearchPeaks(t.Points(), c.limits, kQpLine, c.settings);
        EXPECT_EQ(Frequencies(peaks), c.frequencies);
        for (const auto& p : peaks) // the trace's points exactly
            EXPECT_EQ(t.Find(p.freq), p.level);
    }
}

TEST(PeakSearch, FillsBothListsFromTheirTraces) {
    DataStore store;
    store.scanTrace = Trace({1, 9, 1, 8, 1});
    store.avTrace = Trace({1, 2, 1});
    store.limits = Flat(10, 100);
    store.limits.limitFreq[2] = 0.5f; // the average line, 5 dB lower
    store.limits.limitLevel[2] = 5;
    store.limits.limitFreq[3] = 100;
    store.limits.limitLevel[3] = 5;
    store.finalTests.finalTestFreq[7][0] = 99.0f; // an earlier list goes
    FillFinalTestsFromPeaks(store, PeakSearchSettings{});
    const FinalTestTable& t = store.finalTests;
    EXPECT_EQ(t.finalTestFreq[0][0], 2.0f);
    EXPECT_EQ(t.finalTestLevel[0][0], 9.0f);
    EXPECT_EQ(t.finalTestFreq[1][0], 0.0f); // 4 MHz lies within the default spacing
    EXPECT_EQ(t.finalTestFreq[7][0], 0.0f);
    EXPECT_EQ(t.finalTestFreq[0][1], 2.0f);
    EXPECT_EQ(t.finalTestLevel[0][1], 2.0f);
    EXPECT_EQ(t.finalTestFreq[1][1], 0.0f);
}

} // namespace
