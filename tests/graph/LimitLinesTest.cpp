#include <gtest/gtest.h>

#include "GraphFixture.h"
#include "graph/LimitLines.h"
#include "graph/PlotFrame.h"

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
    // From the left border at the slope's level for 0.3 MHz (61.714) down to 56 at 0.5 MHz.
    EXPECT_EQ(qp[0], (std::vector<Point>{{0, 137}, {63, 158}, {351, 158}, {351, 144}, {576, 144}}));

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

} // namespace
