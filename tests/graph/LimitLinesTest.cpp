#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "corrections/CorrectionTable.h"
#include "corrections/LimitLookup.h"
#include "graph/LimitLines.h"
#include "graph/PlotFrame.h"
#include "GraphFixture.h"

namespace {

using Chains = std::vector<std::vector<Point>>;

// Chains of vertices relative to the plot's corner.
Chains Relative(Chains chains, const Rect& rect) {
    for (auto& chain : chains)
        for (Point& p : chain)
            p = Point{p.x - rect.left, p.y - rect.top};
    return chains;
}

const std::initializer_list<std::pair<float, float>> kClassB = {
    {0.15f, 66}, {0.15f, 56}, {0.5f, 56}, {5, 60}, {30, 60},
    {0.15f, 56}, {0.15f, 46}, {0.5f, 46}, {5, 50}, {30, 50}};

LimitTable kClassBTable() {
    GraphFixture g;
    g.Limits(kClassB);
    return g.store.limits;
}

TEST(LimitLines, SlopeFlatStepAndFlatOnBothLines) {
    GraphFixture g;
    g.Limits(kClassB);
    DrawLimitLines(g.View(), g.rect, g.dc, 0);
    // 66 -> 56 sloping to 0.5 MHz, flat 56 to 5 MHz, step up, flat 60 to 30 MHz.
    EXPECT_EQ(Relative(g.dc.Polylines(kQpColor), g.rect),
              (Chains{{{0, 122}, {130, 158}, {381, 158}, {381, 144}, {576, 144}}}));
    EXPECT_EQ(Relative(g.dc.Polylines(kAvColor), g.rect),
              (Chains{{{0, 158}, {130, 194}, {381, 194}, {381, 180}, {576, 180}}}));
    for (const LineRecord& l : g.dc.lines)
        EXPECT_EQ(l.pen.width, 1);
    EXPECT_TRUE(g.dc.IsClean()) << g.dc.Log();

    GraphFixture paper;
    paper.Limits(kClassB);
    DrawLimitLines(paper.View(), paper.rect, paper.dc, 1);
    for (const LineRecord& l : paper.dc.lines)
        EXPECT_EQ(l.pen.width, 2);
}

TEST(LimitLines, ZoomedEndsAreClampedToTheBorders) {
    GraphFixture start;
    start.Limits(kClassB);
    start.Zoom(0.3f, 30.0f);
    DrawLimitLines(start.View(), start.rect, start.dc, 0);
    auto qp = Relative(start.dc.Polylines(kQpColor), start.rect);
    ASSERT_FALSE(qp.empty());
    // From the left border at the slope's level for 0.3 MHz (60.243, straight over log f)
    // down to 56 at 0.5 MHz.
    EXPECT_EQ(qp[0], (std::vector<Point>{{0, 143}, {63, 158}, {351, 158}, {351, 144}, {576, 144}}));

    GraphFixture stop;
    stop.Limits(kClassB);
    stop.Zoom(0.15f, 29.0f);
    DrawLimitLines(stop.View(), stop.rect, stop.dc, 0);
    qp = Relative(stop.dc.Polylines(kQpColor), stop.rect);
    // The step at 5 MHz is drawn and the flat 60 runs on to the right border.
    ASSERT_EQ(qp.size(), 1u);
    ASSERT_EQ(qp[0].size(), 5u);
    EXPECT_EQ(qp[0][2].x, qp[0][3].x);
    EXPECT_EQ(qp[0][3].y, 144);
    EXPECT_EQ(qp[0][4], (Point{576, 144}));
}

TEST(LimitLines, WhatIsDrawnAndWhatIsNot) {
    GraphFixture empty;
    DrawLimitLines(empty.View(), empty.rect, empty.dc, 0);
    EXPECT_TRUE(empty.dc.lines.empty());

    GraphFixture zeroLevel;
    zeroLevel.Limits({{0.15f, 0}, {30, 60}});
    DrawLimitLines(zeroLevel.View(), zeroLevel.rect, zeroLevel.dc, 0);
    EXPECT_TRUE(zeroLevel.dc.lines.empty());

    // One run only: only the blue line; a level above the top is drawn above the plot.
    GraphFixture high;
    high.Limits({{0.15f, 120}, {30, 120}});
    DrawLimitLines(high.View(), high.rect, high.dc, 0);
    EXPECT_TRUE(high.dc.LinesWithColor(kAvColor).empty());
    EXPECT_EQ(Relative(high.dc.Polylines(kQpColor), high.rect), (Chains{{{0, -71}, {576, -71}}}));
}

// On a linear axis the slope, straight over log f, is a curve: every vertex of the drawn
// slope stands where the lookup has the limit, on both lines and zoomed into the slope,
// and the flat stretches after it are drawn as before.
TEST(LimitLines, OnALinearAxisTheSlopeIsTheLookedUpCurve) {
    for (const bool zoomed : {false, true}) {
        GraphFixture g;
        g.params.logFreqAxis = 0;
        g.Limits(kClassB);
        if (zoomed)
            g.Zoom(0.2f, 0.4f);
        DrawLimitLines(g.View(), g.rect, g.dc, 0);
        for (const int line : {kQpLine, kAvLine}) {
            const Chains chains =
                Relative(g.dc.Polylines(line == kQpLine ? kQpColor : kAvColor), g.rect);
            ASSERT_EQ(chains.size(), 1u);
            int onSlope = 0;
            for (const Point& v : chains[0]) {
                // A vertex's x is truncated: its frequency lies within the pixel.
                const std::optional<double> f = XToFreq(g.params, g.zoom, v.x, g.rect);
                const std::optional<double> next = XToFreq(g.params, g.zoom, v.x + 1, g.rect);
                ASSERT_TRUE(f && next);
                if (*f >= 0.5)
                    break;
                ++onSlope;
                auto y = [line](double at) {
                    const float f = static_cast<float>(std::min(at, 0.4999));
                    return (100 - LookupLimit(kClassBTable(), f, line)) * 3.6;
                };
                EXPECT_GE(v.y, std::min(y(*f), y(*next)) - 1) << v.x << " zoomed " << zoomed;
                EXPECT_LE(v.y, std::max(y(*f), y(*next)) + 1) << v.x << " zoomed " << zoomed;
            }
            // Unzoomed the slope is 6 pixels wide; zoomed into it, it fills the plot.
            EXPECT_GE(onSlope, zoomed ? 100 : 2) << zoomed;
        }
    }
}

// The shipped class B mains standard, as drawn: one unbroken line for each detector,
// every vertex of its sloped stretch on the standard's curve (falling linearly in log f
// from 66 to 56, 56 to 46) to within the pixel the truncation loses, and no step in it.
TEST(LimitLines, TheShippedSlopeIsDrawnOnTheStandardsCurve) {
    GraphFixture g;
    const auto points =
        ReadCorrectionTable(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/CISPR32B-CE.lmt");
    ASSERT_TRUE(points.has_value());
    for (std::size_t i = 0; i < points->size(); ++i) {
        g.store.limits.limitFreq[i] = (*points)[i].freq;
        g.store.limits.limitLevel[i] = (*points)[i].level;
    }
    DrawLimitLines(g.View(), g.rect, g.dc, 0);
    // The default plot: 0.15 to 30 MHz in log f over 576 pixels, 100 to 0 dBuV over 360.
    for (auto [color, top] : {std::pair{kQpColor, 66.0}, std::pair{kAvColor, 56.0}}) {
        const Chains chains = Relative(g.dc.Polylines(color), g.rect);
        ASSERT_EQ(chains.size(), 1u);
        const std::vector<Point>& line = chains[0];
        int sloped = 0;
        for (std::size_t k = 0; k < line.size() && line[k].x <= 130; ++k, ++sloped) {
            const double f = 0.15 * std::pow(200.0, line[k].x / 576.0);
            const double level = top - 10 * std::log10(f / 0.15) / std::log10(0.5 / 0.15);
            EXPECT_NEAR(line[k].y, (100 - level) * 3.6, 1.5) << line[k].x;
            if (k > 0) {
                EXPECT_GT(line[k].x, line[k - 1].x) << "a step in the slope at " << line[k].x;
            }
        }
        EXPECT_GE(sloped, 8);
        EXPECT_EQ(line.back(), (Point{576, top == 66 ? 144 : 180}));
    }
}

} // namespace
