#include <gtest/gtest.h>
#include <utility>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "corrections/CorrectionTable.h"
#include "corrections/LimitLookup.h"
#include "corrections/PeakSearch.h"
#include "graph/PlotScales.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "support/FinalTests.h"
#include "support/TestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A trace with the given levels at 1, 2, 3, ... MHz, or at the given frequencies.
SpectrumTrace Trace(const std::vector<float>& levels, const std::vector<float>& freqs = {}) {
    SpectrumTrace t;
    for (std::size_t i = 0; i < levels.size(); ++i)
        t.Set(freqs.empty() ? static_cast<float>(i + 1) : freqs[i], levels[i]);
    return t;
}

// A flat quasi-peak limit of `level` from 0.1 MHz to `to` MHz.
LimitTable Flat(float level, float to) {
    LimitTable t{};
    t.limitFreq[0] = 0.1f;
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

struct Excursion {
    std::size_t index;
    double excursion;
    friend bool operator==(const Excursion&, const Excursion&) = default;
};

void PrintTo(const Excursion& e, std::ostream* os) {
    *os << "{" << e.index << ", " << e.excursion << "}";
}

TEST(TracePeaks, ALocalMaximumStandsOutByTheHigherOfItsTwoDips) {
    struct Case {
        const char* what;
        std::vector<float> levels;
        double minExcursion;
        std::vector<Excursion> peaks;
    } cases[] = {
        {"one hump: the higher dip counts", {1, 5, 2}, 0, {{1, 3}}},
        // 7 has a higher point (10) on its left only: on the left the dip to it (4), on
        // the right the trace's end (0); the higher of the two.
        {"a higher neighbour on the left only", {0, 10, 4, 7, 3, 0}, 0, {{1, 10}, {3, 3}}},
        {"a higher neighbour on the right only", {0, 3, 7, 4, 10, 0}, 0, {{2, 3}, {4, 10}}},
        {"a peak on a higher one's flank counts by the dip",
         {0, 5, 4.5, 9, 0},
         0,
         {{1, 0.5}, {3, 9}}},
        {"the ends are no peaks", {9, 1, 5, 1, 9}, 0, {{2, 4}}},
        {"a trace rising to its end has none", {1, 2, 3, 4}, 0, {}},
        {"a plateau counts once, at its first point", {1, 4, 4, 4, 2}, 0, {{1, 2}}},
        {"a plateau that rises on is no peak", {1, 4, 4, 6, 2}, 0, {{3, 4}}},
        {"a plateau at the end is no peak", {1, 4, 2, 5, 5}, 0, {{1, 2}}},
        // Neither of two equal peaks is higher than the other: each reaches past it to
        // the ends, and both count by the deeper dip around both.
        {"equal peaks", {0, 8, 2, 8, 1}, 0, {{1, 7}, {3, 7}}},
        {"one level throughout has none", {4, 4, 4}, 0, {}},
        {"levels that are no numbers are passed over", {1, kNaN, 5, kInf, 2, -kInf}, 0, {{2, 3}}},
        {"the least excursion is kept", {0, 10, 4, 7, 3, 0}, 3, {{1, 10}, {3, 3}}},
        {"a smaller one is dropped", {0, 10, 4, 7, 3, 0}, 3.5, {{1, 10}}},
        {"a ripple on a slope is dropped", {0, 3, 2.5, 6, 5.5, 9, 0}, 1, {{5, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpectrumTrace t = Trace(c.levels);
        std::vector<Excursion> got;
        for (const TracePeak& p : TracePeaks(t.Points(), c.minExcursion))
            got.push_back({p.index, p.excursion});
        EXPECT_EQ(got, c.peaks);
    }
}

// The stack keeps the walk linear: a staircase falling by 1 with a peak 20 dB high on
// every step (each waits on the stack for a higher one that never comes), and noise,
// each of a million points, answer as the definition does point by point.
TEST(TracePeaks, LongTracesAgreeWithTheDefinition) {
    std::vector<float> stairs, noise;
    unsigned seed = 12345;
    for (int i = 0; i < 1000000; ++i) {
        stairs.push_back(static_cast<float>(1000000 - i / 2) - (i % 2 == 0 ? 0.0f : 20.0f));
        seed = seed * 1103515245u + 12345u;
        noise.push_back(static_cast<float>((seed >> 16) % 200) / 4.0f);
    }
    for (const auto* levels : {&stairs, &noise}) {
        SpectrumTrace t;
        for (std::size_t i = 0; i < levels->size(); ++i)
            t.Set(static_cast<float>(i + 1), (*levels)[i]);
        const auto points = t.Points();
        const std::vector<TracePeak> peaks = TracePeaks(points, 10);
        ASSERT_GT(peaks.size(), 1000u);
        // A sample of them, checked by walking out to either side.
        for (std::size_t k = 0; k < peaks.size(); k += 1 + peaks.size() / 50) {
            const std::size_t i = peaks[k].index;
            const float h = points[i].level;
            float left = h, right = h;
            for (std::size_t j = i; j-- > 0 && points[j].level <= h;)
                left = std::min(left, points[j].level);
            for (std::size_t j = i + 1; j < points.size() && points[j].level <= h; ++j)
                right = std::min(right, points[j].level);
            EXPECT_EQ(peaks[k].excursion, double(h) - std::max(left, right)) << i;
        }
    }
}

TEST(PeakSearch, PicksThePeaksByTheirMarginAndSeparation) {
    const LimitTable none{};
    const LimitTable flat10 = Flat(10, 100);
    const FrequencyAxis linear{0, 100, false};
    // Peaks of 9, 8, 7 and 6 at 1, 1.8, 10 and 15 MHz.
    const std::vector<float> spreadLevels{0, 9, 0, 8, 0, 7, 0, 6, 0};
    const std::vector<float> spreadFreqs{0.5f, 1, 1.4f, 1.8f, 5, 10, 12, 15, 20};
    auto settings = [](int count, double excursion, double separation,
                       std::optional<double> within = 20.0) {
        PeakSearchSettings s;
        s.count = count;
        s.excursion = excursion;
        s.separation = separation;
        s.within = within;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<float> levels;
        std::vector<float> freqs;
        LimitTable limits;
        FrequencyAxis axis;
        PeakSearchSettings settings;
        std::vector<float> frequencies;
    } cases[] = {
        {"peaks, listed by frequency",
         {1, 3, 2, 5, 4, 1},
         {},
         flat10,
         linear,
         settings(6, 1, 0),
         {2, 4}},
        {"the excursion drops a ripple",
         {1, 3, 2, 5, 4, 1},
         {},
         flat10,
         linear,
         settings(6, 2, 0),
         {4}},
        {"the highest margins up to the count",
         {1, 8, 1, 9, 1, 7, 1},
         {},
         flat10,
         linear,
         settings(2, 1, 0),
         {2, 4}},
        {"of two alike the lower frequency",
         {1, 8, 1, 8, 1},
         {},
         flat10,
         linear,
         settings(1, 1, 0),
         {2}},
        {"a plateau at its first point",
         {1, 4, 4, 4, 2},
         {},
         flat10,
         linear,
         settings(6, 1, 0),
         {2}},
        // 3% of 100 MHz: 4 MHz lies within 3 of 2; 2% of it: exactly far enough.
        {"the separation hides a neighbour",
         {1, 9, 1, 8, 1, 7, 1},
         {},
         flat10,
         linear,
         settings(6, 1, 0.03),
         {2, 6}},
        {"exactly the separation is far enough",
         {1, 9, 1, 8, 1, 7, 1},
         {},
         flat10,
         linear,
         settings(6, 1, 0.02),
         {2, 4, 6}},
        // A tenth of three decades is a factor of 2: 1.8 lies too near 1, 15 too near 10.
        {"the separation in log f on a log axis",
         spreadLevels,
         spreadFreqs,
         flat10,
         {0.1, 100, true},
         settings(6, 1, 0.1),
         {1, 10}},
        // A tenth of 99.9 MHz: 10 lies too near 1 as well, 15 does not.
        {"the separation in f on a linear axis",
         spreadLevels,
         spreadFreqs,
         flat10,
         {0.1, 100, false},
         settings(6, 1, 0.1),
         {1, 15}},
        // A hundredth of 1000 MHz, not of the trace's 19.5 MHz.
        {"the whole axis, not the trace's span",
         spreadLevels,
         spreadFreqs,
         flat10,
         {0, 1000, false},
         settings(6, 1, 0.01),
         {1, 15}},
        // No scan range: the trace's own 1 to 7 MHz, half of it 3 MHz.
        {"an axis without a range takes the trace's span",
         {1, 9, 1, 8, 1, 7, 1},
         {},
         flat10,
         {0, 0, true},
         settings(6, 1, 0.5),
         {2, 6}},
        {"within the margin only",
         {1, 8, 1, 12, 1},
         {},
         flat10,
         linear,
         settings(6, 1, 0, 1.0),
         {4}},
        {"no limit and a margin: none", {1, 8, 1}, {}, none, linear, settings(6, 1, 0), {}},
        {"no limit, any: by level",
         {1, 8, 1, 9, 1},
         {},
         none,
         linear,
         settings(1, 1, 0, std::nullopt),
         {4}},
        // The limit ends at 3 MHz: the peak at 4 MHz comes after the limited one, though
        // higher.
        {"the peaks without a limit after those with one",
         {1, 5, 1, 30, 1},
         {},
         Flat(10, 3),
         linear,
         settings(1, 1, 0, std::nullopt),
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpectrumTrace t = Trace(c.levels, c.freqs);
        const auto peaks = SearchPeaks(t.Points(), c.limits, kQpLine, c.axis, c.settings);
        EXPECT_EQ(Frequencies(peaks), c.frequencies);
        for (const auto& p : peaks) // the trace's points exactly
            EXPECT_EQ(t.Find(p.freq), p.level);
    }
}

// The peaks the marker walks: every peak the search would take had a list no end and
// no margin bound, by the same ranking and separation.
TEST(PeakSearch, TheMarkersPeaksAreTheSearchsWithoutEndOrMarginBound) {
    // 150 peaks of 9 to 15 dB at the odd MHz, each between two points at 0 dB, all far
    // below a limit of 60 dB.
    std::vector<float> levels;
    for (int i = 0; i < 301; ++i)
        levels.push_back(i % 2 == 1 ? static_cast<float>(9 + i % 7) : 0.0f);
    const SpectrumTrace t = Trace(levels);
    const LimitTable flat60 = Flat(60, 1000);
    const FrequencyAxis axis{0, 400, false};

    const std::vector<std::size_t> all = SeparatedPeaks(t.Points(), flat60, kQpLine, axis, 1, 0);
    ASSERT_EQ(all.size(), 150u); // more than a list holds, and none within 20 dB of the limit
    for (std::size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(all[k], 2 * k + 1);
    PeakSearchSettings bounded;
    bounded.excursion = 1;
    bounded.separation = 0;
    EXPECT_TRUE(SearchPeaks(t.Points(), flat60, kQpLine, axis, bounded).empty());

    // Separated by 4 MHz: the same peaks as the search without a margin bound, which
    // finds fewer than a list holds.
    PeakSearchSettings any = bounded;
    any.count = kMaxPeaks;
    any.separation = 0.01;
    any.within.reset();
    const std::vector<std::size_t> apart =
        SeparatedPeaks(t.Points(), flat60, kQpLine, axis, 1, 0.01);
    const auto searched = SearchPeaks(t.Points(), flat60, kQpLine, axis, any);
    ASSERT_LT(searched.size(), static_cast<std::size_t>(kMaxPeaks));
    ASSERT_EQ(apart.size(), searched.size());
    for (std::size_t k = 0; k < apart.size(); ++k)
        EXPECT_EQ(t[apart[k]].freq, searched[k].freq);

    // No peak stands out by 20 dB.
    EXPECT_TRUE(SeparatedPeaks(t.Points(), flat60, kQpLine, axis, 20, 0).empty());
}

TEST(PeakSearch, FillsBothListsFromTheirTracesAndMarksThem) {
    DataStore store;
    store.scanTrace = Trace({1, 9, 1, 8, 1, 3, 1});
    store.avTrace = Trace({1, 2, 1});
    store.limits = Flat(10, 100);
    store.limits.limitFreq[2] = 0.1f; // the average line, 5 dB lower
    store.limits.limitLevel[2] = 5;
    store.limits.limitFreq[3] = 100;
    store.limits.limitLevel[3] = 5;
    SetFinalTestAt(store.finalTests, 7, 0).freq = 99.0f; // an earlier list goes
    const FrequencyAxis axis{1, 7, false};
    const auto found = FillFinalTestsFromPeaks(store, axis, PeakSearchSettings{});
    // 4 MHz stands out by 7 dB, the bump at 6 MHz by 2 and the average's by 1: too
    // little.
    EXPECT_EQ(found, (std::array<int, 2>{2, 0}));
    const FinalTestTable& t = store.finalTests;
    EXPECT_EQ(FinalTestAt(std::as_const(t), 0, 0).freq, 2.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(t), 0, 0).level, 9.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(t), 1, 0).freq, 4.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(t), 2, 0).freq, 0.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(t), 7, 0).freq, 0.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(t), 0, 1).freq, 0.0f);
    EXPECT_TRUE(store.finalTestsFromPeaks);
    // The next open empties the lists and with them the mark.
    MeasurementParams params{};
    resetOnOpen(params, store);
    EXPECT_FALSE(store.finalTestsFromPeaks);
}

// The QP line of CISPR 32 class B with its 0.15 to 0.5 MHz part falling from 66 to 56
// in log f, drawn as a run of short slopes.
LimitTable LogCurveQpLine() {
    LimitTable t{};
    int i = 0;
    auto point = [&](float f, float level) {
        t.limitFreq[i] = f;
        t.limitLevel[i] = level;
        ++i;
    };
    const int pieces = 12;
    auto curve = [](double f) { return 66 - 10 * std::log10(f / 0.15) / std::log10(0.5 / 0.15); };
    for (int k = 0; k < pieces; ++k) {
        const double f = 0.15 * std::pow(0.5 / 0.15, double(k) / pieces);
        const double next = 0.15 * std::pow(0.5 / 0.15, double(k + 1) / pieces);
        point(static_cast<float>(f), static_cast<float>(curve(f)));
        point(static_cast<float>(f), static_cast<float>(curve(next)));
    }
    point(0.5f, 56);
    point(5, 60);
    point(30, 60);
    return t;
}

// The real conducted scan: the six quasi-peak rows are the emissions, one a hump, not
// the points of the highest hump.
TEST(PeakSearch, FindsTheEmissionsOfARealScan) {
    MeasurementParams params{};
    DataStore store;
    ASSERT_TRUE(
        OpenMeasurementFile(FixturePath("realdata/250128_OBC758_1_OP1_HVneg.TXT"), params, store)
            .opened);
    SetTextField(params.limitName, "CISPR32B-CE");
    LoadLimitStandard(params, store, RAVUR_RESOURCES_DIR);
    ASSERT_GT(LookupLimit(store.limits, 1, kQpLine), 0);
    params.logFreqAxis = 1;
    const FrequencyAxis axis{DisplayStartFreq(params), DisplayStopFreq(params), true};
    const LimitTable lines[] = {store.limits, LogCurveQpLine()};
    for (const LimitTable& limits : lines) {
        SCOPED_TRACE(&limits == &lines[0] ? "the shipped file" : "the log curve");
        const auto peaks =
            SearchPeaks(store.scanTrace.Points(), limits, kQpLine, axis, PeakSearchSettings{});
        ASSERT_EQ(peaks.size(), 6u);
        for (double emission : {0.168, 1.08, 10.47, 17.75}) {
            const bool listed = std::any_of(peaks.begin(), peaks.end(), [&](const auto& p) {
                return std::abs(p.freq - emission) <= 0.01 * emission;
            });
            EXPECT_TRUE(listed) << emission;
        }
        for (std::size_t k = 1; k < peaks.size(); ++k)
            EXPECT_GE(peaks[k].freq, 1.02f * peaks[k - 1].freq) << peaks[k].freq;
    }
}

} // namespace
