// What the marker measures besides its own readout, drawn through the recording
// context: the delta reference with its cross and the distance to the limit.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

#include "graph/MarkerMeasures.h"
#include "graph/PlotScales.h"
#include "GraphFixture.h"

namespace {

// The expected text positions follow from this round size by integer arithmetic: the limit
// distance stands at 59 * 1000 / 100 = 590 across and 700 / 100 + 20 = 27 down. Changing the size
// moves the texts and fails the test below.
const Rect kClient{0, 0, 1000, 700};

TEST(MarkerMeasures, DeltaAndLimitDistanceStandBesideTheReadoutInTheirColours) {
    GraphFixture g;
    // A level limit of 60 makes the distance plain marker minus limit: 53.6 - 60 = -6.4. The delta
    // is marker minus reference in the same way, 1.0 - 0.5 MHz and 53.6 - 40 dB.
    g.Limits({{0.15f, 60}, {30, 60}});
    const MarkerPosition scan{1.0f, 53.6f}, delta{0.5f, 40.0f};
    DrawMarkerMeasures(g.View(), g.dc, g.rect, kClient, scan, delta);

    // Stops the test here on a wrong count, because the indices below would run past the end. The
    // order is checked too: delta frequency, delta level, limit distance.
    ASSERT_EQ(g.dc.texts.size(), 3u);
    EXPECT_EQ(g.dc.texts[0].text, "Δf +0.500 MHz");
    EXPECT_EQ(g.dc.texts[0].at, (Point{500, 7}));
    EXPECT_EQ(g.dc.texts[0].color, kDeltaMarkerColor);
    EXPECT_EQ(g.dc.texts[1].text, "Δ +13.6 dB");
    EXPECT_EQ(g.dc.texts[1].at, (Point{500, 27}));
    EXPECT_EQ(g.dc.texts[1].color, kDeltaMarkerColor);
    EXPECT_EQ(g.dc.texts[2].text, "Δlim \u22126.4 dB");
    EXPECT_EQ(g.dc.texts[2].at, (Point{590, 27}));
    EXPECT_EQ(g.dc.texts[2].color, Rgb(0, 0, 255));

    // The delta's small cross of its own colour, on its point as the marker's cross is.
    const int x = g.rect.left + FreqToX(g.params, g.zoom, 0.5f, g.rect);
    const int y = g.rect.top + LevelToY(g.params, 40.0f, g.rect);
    const auto cross = g.dc.LinesWithColor(kDeltaMarkerColor);
    ASSERT_EQ(cross.size(), 2u);
    // The horizontal stroke is expected first, then the vertical, each reaching three pixels
    // either side of the point.
    EXPECT_EQ(cross[0].from, (Point{x - 3, y}));
    EXPECT_EQ(cross[0].to, (Point{x + 3, y}));
    EXPECT_EQ(cross[1].from, (Point{x, y - 3}));
    EXPECT_EQ(cross[1].to, (Point{x, y + 3}));
    EXPECT_EQ(cross[0].pen.width, 2);
    EXPECT_NE(kDeltaMarkerColor, Rgb(0, 255, 0)); // told apart from the marker's crosses
    EXPECT_TRUE(g.dc.IsClean()) << g.dc.Log();
}

// Over the limit, 63.26 - 60 = 3.26 is rounded to +3.3; exactly on it, the zero carries no sign.
TEST(MarkerMeasures, TheLimitDistanceWhereALimitApplies) {
    struct Case {
        const char* what;
        float freq, level;
        std::optional<std::string> text;
    } cases[] = {
        {"below the limit", 1.0f, 53.6f, "Δlim \u22126.4 dB"},
        {"over it", 1.0f, 63.26f, "Δlim +3.3 dB"},
        {"on it", 1.0f, 60.0f, "Δlim 0.0 dB"},
        {"beyond the limit's end", 40.0f, 50.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphFixture g;
        g.Limits({{0.15f, 60}, {30, 60}});
        DrawMarkerMeasures(g.View(), g.dc, g.rect, kClient, MarkerPosition{c.freq, c.level},
                           std::nullopt);
        if (c.text) {
            ASSERT_EQ(g.dc.texts.size(), 1u);
            EXPECT_EQ(g.dc.texts[0].text, *c.text);
        } else {
            // Past the last limit point at 30 MHz no distance exists, and the context must receive
            // no call whatsoever, not just no text.
            EXPECT_TRUE(g.dc.calls.empty());
        }
    }
}

TEST(MarkerMeasures, WithoutADeltaOrALimitNothingIsDrawn) {
    GraphFixture g;
    DrawMarkerMeasures(g.View(), g.dc, g.rect, kClient, MarkerPosition{1.0f, 50.0f}, std::nullopt);
    EXPECT_TRUE(g.dc.calls.empty()) << g.dc.Log();
}

// The sign is decided after rounding: -0.04 at one decimal becomes 0.0 without a minus. Negative
// numbers carry the typographic minus U+2212, not the ASCII hyphen, so a text comparison must use
// the same character.
TEST(MarkerMeasures, SignedNumbers) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {-6.44, 1, "\u22126.4"}, {3.26, 1, "+3.3"},           {-0.04, 1, "0.0"},
        {0.0, 3, "0.000"},       {-1.2345, 3, "\u22121.234"}, {120.0, 1, "+120.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SignedFixed(c.value, c.decimals), c.text) << c.value;
}

} // namespace
