/*
 * Checks the functions that turn frequencies and levels into pixel offsets within a plot, against
 * values worked out for one fixed plot of 576 by 360 pixels. Offsets count from the plot's left
 * and top edges, so where the rectangle lies in the window does not enter the results. The cases
 * run from ordinary values to states such as equal range ends or numbers that are not finite, for
 * which the plain formula has no usable result.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "graph/PlotScales.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

namespace {

const Rect kPlot{40, 70, 616, 430}; // W = 576, H = 360

MeasurementParams Conducted(int logAxis) {
    MeasurementParams p{};
    TestHeader h{};
    applyDefaults(p, h); // 0.15 to 30 MHz, levels 100 to 0
    p.logFreqAxis = logAxis;
    return p;
}

// Offsets are cut to whole pixels, not rounded. 0.5 MHz gives 576 * log(0.5 / 0.15) / log(30 /
// 0.15) = 130.9, so 130, on the logarithmic axis, and 576 * 0.35 / 29.85 = 6.75, so 6, on the
// linear one.
TEST(PlotScales, FrequencyOffsetsOnLogAndLinearAxes) {
    struct Case {
        float f;
        int logX, linX;
    } cases[] = {{0.15f, 0, 0},   {0.5f, 130, 6},    {1.0f, 206, 16},
                 {5.0f, 381, 93}, {10.0f, 456, 190}, {30.0f, 576, 576}};
    MeasurementParams log = Conducted(1), lin = Conducted(0);
    ZoomState none;
    for (const auto& c : cases) {
        EXPECT_EQ(FreqToX(log, none, c.f, kPlot), c.logX) << c.f;
        EXPECT_EQ(FreqToX(lin, none, c.f, kPlot), c.linX) << c.f;
    }
    // Outside the range: not clamped.
    EXPECT_LT(FreqToX(log, none, 0.1f, kPlot), 0);
    EXPECT_GT(FreqToX(lin, none, 31.0f, kPlot), 576);
}

// Offsets grow downwards from the top level: 56 dB on 100 to 0 dB is 360 * 44 / 100 = 158.4, cut
// to 158. Levels outside the range are not clamped, so -5 dB lands below the plot.
TEST(PlotScales, LevelOffsets) {
    MeasurementParams p = Conducted(1);
    struct Case {
        float level;
        int y;
    } cases[] = {{100, 0}, {56, 158}, {0, 360}, {-5, 378}, {105, -18}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelToY(p, c.level, kPlot), c.y) << c.level;
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(LevelGridY(p, i, kPlot), 36 * i);

    // LevelToY works with the truncated ends, the grid with the exact ones.
    p.levelTop = 95.5;
    // 95.5 counts as 95 here, which puts 95 dB on the top edge and 47.5 dB exactly half way down.
    EXPECT_EQ(LevelToY(p, 95.0f, kPlot), 0);
    EXPECT_EQ(LevelToY(p, 47.5f, kPlot), 180);
    EXPECT_EQ(LevelGridY(p, 1, kPlot), 38); // 360 * 10 / 95.5 = 37.7
}

TEST(PlotScales, DisplayRangeAndZoom) {
    MeasurementParams p{};
    // The two ends may come from different entries: the start from entry 1, the stop from entry 3,
    // which lies above stopFreq.
    p.rangeStart[1] = 30.0;
    p.stopFreq = 30.0;
    p.rangeStop[3] = 1000.0;
    EXPECT_EQ(DisplayStartFreq(p), 30.0);
    EXPECT_EQ(DisplayStopFreq(p), 1000.0);
    p.rangeStart[1] = -1.0;
    EXPECT_EQ(DisplayStartFreq(p), 0.0);

    MeasurementParams c = Conducted(1);
    auto [f0, f1] = FreqRange(c, ZoomState{});
    EXPECT_EQ(f0, double(0.15f)); // the start is rounded to single precision, the stop not
    EXPECT_EQ(f1, 30.0);
    ZoomState zoom{1, 47.3f, 68.9f};
    auto [z0, z1] = FreqRange(c, zoom);
    EXPECT_EQ(z0, double(47.3f));
    EXPECT_EQ(z1, double(68.9f));
    EXPECT_EQ(FreqToX(c, zoom, 47.3f, kPlot), 0);
    EXPECT_EQ(FreqToX(c, zoom, 68.9f, kPlot), 576);
}

TEST(PlotScales, ScanStepOfTheFirstRangeHoldingTheFrequency) {
    MeasurementParams p{};
    p.startFreq = 0.15;
    p.stopFreq = 30.0;
    p.freqStep = 0.005;
    p.rangeStart[0] = 30.0;
    p.rangeStop[0] = 300.0;
    p.rangeStep[0] = 0.05;
    EXPECT_EQ(ScanStepAt(p, 0.15f), 0.005);
    EXPECT_EQ(ScanStepAt(p, 30.0f), 0.05); // stops are exclusive
    EXPECT_FALSE(ScanStepAt(p, 300.0f).has_value());
    EXPECT_FALSE(ScanStepAt(p, 0.1f).has_value());
}

TEST(PlotScales, DegenerateStatesGiveSafeOffsets) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    MeasurementParams log = Conducted(1), lin = Conducted(0);
    // A click without a drag leaves a zoom like this one, so drawing has to cope with it.
    ZoomState flat{1, 10.0f, 10.0f};
    // f1 = f0: below far left, above far right, f0 itself at 0.
    for (const MeasurementParams* p : {&log, &lin}) {
        EXPECT_EQ(FreqToX(*p, flat, 5.0f, kPlot), -kOffsetLimit);
        EXPECT_EQ(FreqToX(*p, flat, 20.0f, kPlot), kOffsetLimit);
        EXPECT_EQ(FreqToX(*p, flat, 10.0f, kPlot), 0);
        EXPECT_EQ(FreqToX(*p, ZoomState{}, nan, kPlot), -kOffsetLimit);
        EXPECT_EQ(FreqToX(*p, ZoomState{}, inf, kPlot), kOffsetLimit);
    }
    EXPECT_EQ(FreqToX(lin, ZoomState{}, 1e30f, kPlot), kOffsetLimit);
    // 576 * log(1e30 / 0.15) / log(200) = 7715.9; the logarithm keeps small what overflows the
    // limit on the linear axis.
    EXPECT_EQ(FreqToX(log, ZoomState{}, 1e30f, kPlot), 7715); // far right, but in range
    // No range at all on the logarithmic axis, and frequencies of 0 or below.
    MeasurementParams empty{};
    empty.logFreqAxis = 1;
    EXPECT_EQ(FreqToX(empty, ZoomState{}, 1.0f, kPlot), -kOffsetLimit);
    EXPECT_EQ(FreqToX(log, ZoomState{}, 0.0f, kPlot), -kOffsetLimit);
    EXPECT_EQ(FreqToX(log, ZoomState{}, -1.0f, kPlot), -kOffsetLimit);

    // Equal truncated level ends.
    MeasurementParams level = Conducted(1);
    // Both ends are cut to 50, so the range is empty although the exact values differ.
    level.levelTop = 50.7;
    level.levelBottom = 50.2;
    EXPECT_EQ(LevelToY(level, 50.0f, kPlot), 0);
    EXPECT_EQ(LevelToY(level, 60.0f, kPlot), -kOffsetLimit);
    EXPECT_EQ(LevelToY(level, 40.0f, kPlot), kOffsetLimit);
    // A level that is no number goes to the top edge, unlike such a frequency, which goes far
    // left.
    EXPECT_EQ(LevelToY(Conducted(1), nan, kPlot), 0);
    EXPECT_EQ(LevelToY(Conducted(1), 1e30f, kPlot), -kOffsetLimit);
    level.levelTop = level.levelBottom = 50.0;
    EXPECT_EQ(LevelGridY(level, 0, kPlot), 0);
    EXPECT_EQ(LevelGridY(level, 3, kPlot), kOffsetLimit);
    level.levelTop = 1e300;
    level.levelBottom = -1e300;
    // These ends do not fit an int, yet the level midway between them must come out at half the
    // height.
    EXPECT_EQ(LevelToY(level, 0.0f, kPlot), 180);
}

} // namespace
