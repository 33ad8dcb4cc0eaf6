// Where the measuring keys and a click put the marker, the frequency under a position
// of the axis, and the level range fitted to the data.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

#include "graph/MarkerSearch.h"
#include "graph/PlotScales.h"
#include "graph/Zoom.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The x given to XToFreq counts from the plot's left edge, not the client's, so 0 is the start of
// the axis although left is 40.
const Rect kPlot{40, 70, 616, 430}; // W = 576

// The search tests below expect indices into the resulting points, so the lists are written in
// ascending frequency. A point with a NaN level still takes up an index.
SpectrumTrace Trace(const std::vector<std::pair<float, float>>& points) {
    SpectrumTrace t;
    for (auto [f, l] : points)
        t.Set(f, l);
    return t;
}

MeasurementParams Conducted(int logAxis) {
    MeasurementParams p{};
    TestHeader h{};
    applyDefaults(p, h); // 0.15 to 30 MHz
    p.logFreqAxis = logAxis;
    return p;
}

// On a linear axis zoomed to 1 to 10 MHz, x = -64 lies a ninth of the width left of the plot: 1 -
// 64 / 576 * 9 = 0 MHz. Positions outside the plot are thus extrapolated, not clamped to the axis
// ends.
TEST(XToFreq, IsTheInverseOfFreqToXOnEveryAxis) {
    struct Case {
        const char* what;
        int logAxis;
        ZoomState zoom;
        double x;
        double f;
    } cases[] = {
        {"log, left end", 1, {}, 0, 0.15},
        {"log, right end", 1, {}, 576, 30},
        {"log, the middle is the geometric mean", 1, {}, 288, std::sqrt(0.15 * 30)},
        {"linear, the middle is the mean", 0, {}, 288, 15.075},
        {"zoomed log", 1, {1, 1.0f, 10.0f}, 288, std::sqrt(10.0)},
        {"zoomed linear", 0, {1, 1.0f, 10.0f}, 288, 5.5},
        {"left of the plot", 0, {1, 1.0f, 10.0f}, -64, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MeasurementParams p = Conducted(c.logAxis);
        const auto f = XToFreq(p, c.zoom, c.x, kPlot);
        ASSERT_TRUE(f.has_value());
        // The absolute part of the tolerance is needed for the case that expects 0, where the
        // relative part vanishes.
        EXPECT_NEAR(*f, c.f, 1e-6 * c.f + 1e-9);
    }
    // Back and forth over every column: FreqToX gives the column again.
    for (int logAxis : {0, 1}) {
        const MeasurementParams p = Conducted(logAxis);
        for (int x = 0; x <= 576; ++x) {
            // Half a column is added to aim at the column's middle. At its edge, narrowing the
            // frequency to float could tip it into the neighbouring column.
            const float f = static_cast<float>(*XToFreq(p, {}, x + 0.5, kPlot));
            EXPECT_EQ(FreqToX(p, {}, f, kPlot), x) << logAxis;
        }
    }
}

TEST(XToFreq, AnAxisWithoutARangeHasNoFrequencies) {
    MeasurementParams p = Conducted(1);
    EXPECT_FALSE(XToFreq(p, {1, 5.0f, 5.0f}, 10, kPlot));    // zoomed to one frequency
    EXPECT_FALSE(XToFreq(p, {1, 0.0f, 10.0f}, 10, kPlot));   // log axis from 0
    EXPECT_FALSE(XToFreq(p, {}, 10, Rect{40, 70, 40, 430})); // no width
    // A start at 0 is refused on the log axis only, as zero has no logarithm; the linear axis
    // takes the same zoom.
    EXPECT_TRUE(XToFreq(Conducted(0), {1, 0.0f, 10.0f}, 10, kPlot));
}

TEST(MarkerSearch, TheHighestPointWithinTheFrequenciesShown) {
    // In the range 2.5 to 5 the NaN is the first point met. A search that took it as its starting
    // maximum would keep it, since no comparison with NaN is true.
    const SpectrumTrace t = Trace({{1, 10}, {2, 30}, {3, kNaN}, {4, 30}, {5, 20}, {6, 50}});
    struct Case {
        double f0, f1;
        std::optional<std::size_t> index;
    } cases[] = {
        {0, 100, 5},          // the whole trace
        {1, 5, 1},            // of two alike the lower frequency
        {2.5, 5, 3},          // a level that is no number is passed over
        {3, 3, std::nullopt}, // only that point
        {6, 6, 5},            // both ends belong to the range
        {7, 9, std::nullopt}, // nothing there
    };
    for (const Case& c : cases)
        EXPECT_EQ(HighestPointIn(t.Points(), c.f0, c.f1), c.index) << c.f0 << " " << c.f1;
}

// On the log axis the distance is one of logarithms: log10 of 4 is 0.60, so 10 is 0.40 away and 1
// is 0.60 away. A frequency of -1 has no logarithm and must still give the first point.
TEST(MarkerSearch, TheNearestPointAsTheAxisDrawsIt) {
    const SpectrumTrace t = Trace({{1, 0}, {10, 0}, {100, 0}});
    struct Case {
        double f;
        bool log;
        std::size_t index;
    } cases[] = {
        {4, false, 0},   // 3 below, 6 above
        {4, true, 1},    // log 4 lies nearer log 10
        {5.5, false, 0}, // halfway: the lower
        {0.01, true, 0}, // beyond either end: the end
        {-1, true, 0},   {1e6, false, 2}, {10, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestPoint(t.Points(), c.f, c.log), c.index) << c.f << " " << c.log;
    EXPECT_FALSE(NearestPoint(SpectrumTrace().Points(), 1, true));
}

TEST(MarkerSearch, TheNextPeakEitherSide) {
    const SpectrumTrace t = Trace({{1, 0}, {2, 9}, {3, 0}, {4, 8}, {5, 0}, {6, 7}, {7, 0}});
    // Indices into the points, not frequencies: the peaks lie at 2, 4 and 6 MHz. The search is
    // strict, so from 2 MHz to the right it gives index 3 at 4 MHz. Were the starting peak
    // accepted, repeated steps would never leave it.
    const std::vector<std::size_t> peaks{1, 3, 5};
    struct Case {
        float from;
        bool right;
        std::optional<std::size_t> index;
    } cases[] = {
        {1, true, 1},  {2, true, 3},  {2.5f, true, 3},          {6, true, std::nullopt},
        {6, false, 3}, {4, false, 1}, {2, false, std::nullopt}, {100, false, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextPeak(t.Points(), peaks, c.from, c.right), c.index) << c.from << c.right;
}

// The top is rounded up and the bottom down to a multiple of ten: 57.3 and 12 give 60 and 10. A
// flat trace at 40 would give an empty range, so its top goes up to 50. Between 3 and 40 MHz the
// wide trace has only its NaN point, which counts as no point.
TEST(LevelRangeFit, EnclosesEveryPointShownInTenDecibelSteps) {
    const SpectrumTrace low = Trace({{1, -7}, {2, -3.5f}, {3, -9.9f}});
    const SpectrumTrace wide = Trace({{1, 12}, {2, 57.3f}, {3, kNaN}, {50, 99}});
    const SpectrumTrace onSteps = Trace({{1, 20}, {2, 60}});
    const SpectrumTrace flat = Trace({{1, 40}, {2, 40}});
    struct Case {
        const char* what;
        std::vector<const SpectrumTrace*> traces;
        double f0, f1;
        std::optional<std::pair<double, double>> range; // top, bottom
    } cases[] = {
        {"a scan below 0", {&low}, 0, 30, std::pair{0.0, -10.0}},
        {"levels on a step stay on it", {&onSteps}, 0, 30, std::pair{60.0, 20.0}},
        {"the points shown only", {&wide}, 0, 30, std::pair{60.0, 10.0}},
        {"every trace passed", {&low, &wide}, 0, 100, std::pair{100.0, -10.0}},
        {"a flat trace on a step keeps one step", {&flat}, 0, 30, std::pair{50.0, 40.0}},
        {"no point shown", {&wide}, 3, 40, std::nullopt},
        {"no trace", {}, 0, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fitted = FitLevelRange(c.traces, c.f0, c.f1);
        // Must stop the case on a mismatch, as the expected range is dereferenced below whenever a
        // fit came back.
        ASSERT_EQ(fitted.has_value(), c.range.has_value());
        if (fitted) {
            EXPECT_EQ(fitted->top, c.range->first);
            EXPECT_EQ(fitted->bottom, c.range->second);
            // Rounding -3.5 up to a step of ten can yield -0.0, which compares equal to 0.0, so
            // the comparison above would not notice it.
            EXPECT_FALSE(std::signbit(fitted->top)); // a 0, never a -0
        }
    }
}

} // namespace
