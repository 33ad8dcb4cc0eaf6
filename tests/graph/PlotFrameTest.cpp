/*
 * Draws the plot's frame into a recording context and checks the recorded lines and texts instead
 * of pixels. A test sets axis, level range and size on a fresh GraphFixture, calls DrawPlotFrame,
 * then picks its items out of the record by pen style, colour and position, since grid, border and
 * labels all arrive in the same lists. Expected values are whole pixels and exact strings in
 * drawing order, so a change of step, rounding or order shows up here. The last test feeds ranges
 * that cannot be scaled sensibly and asks only for a clean finish.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "graph/PlotFrame.h"
#include "GraphFixture.h"

namespace {

// The x offsets (from the plot's left edge) of the vertical grid lines drawn.
std::vector<int> GridColumns(const RecordingDc& dc, const Rect& rect, Color grid) {
    // The pen style has to be checked: on screen the border has the grid's colour, and its left
    // side also runs from top to bottom, so it would count as a column at 0.
    std::vector<int> xs;
    for (const LineRecord& l : dc.LinesWithColor(grid))
        if (l.from.x == l.to.x && l.from.y == rect.top && l.to.y == rect.bottom &&
            l.pen.style == PS_DOT)
            xs.push_back(l.from.x - rect.left);
    return xs;
}

// Matches the row exactly and keeps the drawing order, so labels that slip by one pixel are
// missing from the result.
std::vector<std::string> TextsBelow(const RecordingDc& dc, int y) {
    std::vector<std::string> texts;
    for (const TextRecord& t : dc.texts)
        if (t.at.y == y)
            texts.push_back(t.text);
    return texts;
}

// The zoom limits are applied only when zoomed is set. Cases that leave out the width get the
// fixture plot's 576 pixels.
struct GridCase {
    const char* name;
    int logAxis;
    double start, stop;
    bool zoomed;
    float zoomStart, zoomStop;
    std::vector<int> columns;
    std::vector<std::string> labels;
    int width = 576;
};

TEST(PlotFrame, FrequencyGridColumnsAndLabelsForEachAxisKind) {
    const GridCase cases[] = {
        {"log 0.15-30",
         1,
         0.15,
         30,
         false,
         0,
         0,
         {31, 75, 106, 130, 150, 167, 181, 194, 206, 281, 325, 356, 381, 401, 417, 432, 445, 456,
          531},
         {"0.50", "1.00", "5.00", "10.00"}},
        {"log 30-1000",
         1,
         30,
         1000,
         false,
         0,
         0,
         {47, 83, 113, 139, 161, 180, 197, 311, 378, 425, 462, 492, 517, 539, 558},
         {"50.00", "100.00", "500.00"}},
        {"linear 0.15-30",
         0,
         0.15,
         30,
         false,
         0,
         0,
         {93, 190, 286, 383, 479, 575},
         {"5.00", "10.00", "15.00", "20.00", "25.00", "30.00"}},
        {"linear 30-1000",
         0,
         30,
         1000,
         false,
         0,
         0,
         {41, 100, 160, 219, 279, 338, 397, 457, 516, 575},
         {"100.00", "200.00", "300.00", "400.00", "500.00", "600.00", "700.00", "800.00", "900.00",
          "1000.00"}},
        {"linear zoomed 47.3-68.9",
         0,
         30,
         1000,
         true,
         47.3f,
         68.9f,
         {71, 205, 338, 471},
         {"50.00", "55.00", "60.00", "65.00"}},
        // Offsets in double precision: single precision puts these one pixel off.
        {"linear 0.009-0.15 at 423 px",
         0,
         0.009,
         0.15,
         false,
         0,
         0,
         {32, 92, 152, 212, 272, 332, 392},
         {"0.02", "0.04", "0.06", "0.08", "0.10", "0.12", "0.14"},
         423},
        {"linear 0.01-1 at 261 px",
         0,
         0.01,
         1,
         false,
         0,
         0,
         {23, 50, 76, 102, 129, 155, 181, 208, 234, 260},
         {"0.10", "0.20", "0.30", "0.40", "0.50", "0.60", "0.70", "0.80", "0.90", "1.00"},
         261},
    };
    for (const GridCase& c : cases) {
        // A new fixture for each case, because the context keeps adding to its record.
        GraphFixture g;
        g.rect.right = g.rect.left + c.width;
        g.params.logFreqAxis = c.logAxis;
        g.Range(c.start, c.stop);
        if (c.zoomed)
            g.Zoom(c.zoomStart, c.zoomStop);
        DrawPlotFrame(g.View(), g.dc, 0, g.rect);
        EXPECT_EQ(GridColumns(g.dc, g.rect, kFrameColor), c.columns) << c.name;
        // The labels stand 10 pixels below the plot on a log axis and 20 on a linear one.
        EXPECT_EQ(TextsBelow(g.dc, g.rect.bottom + (c.logAxis ? 10 : 20)), c.labels) << c.name;
        EXPECT_TRUE(g.dc.IsClean()) << c.name << g.dc.Log();
    }
}

// Lines are counted from the top down. A span of 100 has steps of 10; spans of 110 and 140 have
// steps of 20, so from 110 the last line is at 10 and the bottom gets none. Positions are rounded
// to the nearest pixel: with 120 to -20, the second step lies at 360 * 40 / 140 = 102.9, so 103. A
// top below the bottom gives neither lines nor labels.
TEST(PlotFrame, LevelGrid) {
    struct Case {
        double top, bottom;
        std::vector<std::string> labels;
        std::vector<int> ys;
    } cases[] = {
        {100,
         0,
         {"100", "90", "80", "70", "60", "50", "40", "30", "20", "10", "0"},
         {0, 36, 72, 108, 144, 180, 216, 252, 288, 324, 360}},
        {120,
         -20,
         {"120", "100", "80", "60", "40", "20", "0", "-20"},
         {0, 51, 103, 154, 206, 257, 309, 360}},
        {110, 0, {"110", "90", "70", "50", "30", "10"}, {0, 65, 131, 196, 262, 327}}, // n = 11
        {0, 100, {}, {}},                                                             // n < 0
    };
    for (const Case& c : cases) {
        GraphFixture g;
        g.params.levelTop = c.top;
        g.params.levelBottom = c.bottom;
        DrawPlotFrame(g.View(), g.dc, 0, g.rect);
        std::vector<std::string> labels;
        // The bound on y keeps out the frequency texts, which begin 10 pixels below the plot; the
        // lowest level label stands 5 pixels above its bottom edge.
        for (const TextRecord& t : g.dc.texts)
            if (t.at.x == g.rect.left - 30 && t.at.y < g.rect.bottom + 10)
                labels.push_back(t.text);
        std::vector<int> ys;
        for (const LineRecord& l : g.dc.lines)
            if (l.pen.style == PS_DOT && l.from.y == l.to.y && l.from.x == g.rect.left &&
                l.to.x == g.rect.right)
                ys.push_back(l.from.y - g.rect.top);
        EXPECT_EQ(labels, c.labels) << c.top << "/" << c.bottom;
        EXPECT_EQ(ys, c.ys) << c.top << "/" << c.bottom;
        // Each label stands five pixels above its line.
        for (std::size_t i = 0; i < ys.size() && i < labels.size(); ++i)
            EXPECT_EQ(std::find_if(g.dc.texts.begin(), g.dc.texts.end(),
                                   [&](const TextRecord& t) { return t.text == labels[i]; })
                          ->at.y,
                      g.rect.top + ys[i] - 5);
    }
}

TEST(PlotFrame, ColoursOnScreenAndOnPaperAndTheBorder) {
    for (int printFlag : {0, 1}) {
        GraphFixture g;
        DrawPlotFrame(g.View(), g.dc, printFlag, g.rect);
        // Only the dotted grid changes colour for paper; the border and the texts keep kFrameColor
        // in both passes.
        const Color grid = printFlag ? kPaperGridColor : kFrameColor;
        for (const LineRecord& l : g.dc.lines) {
            if (l.pen.style == PS_DOT) {
                EXPECT_EQ(l.pen.color, grid);
            }
        }
        // The border: one solid near-black polyline around the plot.
        std::vector<Point> border;
        for (const LineRecord& l : g.dc.lines)
            if (l.pen.style == PS_SOLID && l.pen.color == kFrameColor) {
                // The polyline is recorded as single segments. The first gives both its ends and
                // the others only their far end, so four sides become five points, the last equal
                // to the first.
                if (border.empty())
                    border.push_back(l.from);
                border.push_back(l.to);
            }
        EXPECT_EQ(border,
                  (std::vector<Point>{{40, 70}, {40, 430}, {616, 430}, {616, 70}, {40, 70}}));
        for (const TextRecord& t : g.dc.texts)
            EXPECT_EQ(t.color, kFrameColor) << t.text;
        // The ends of the axis are written 30 pixels below the plot, 430 + 30 = 460, with three
        // decimals and the unit, unlike the grid labels.
        EXPECT_EQ(TextsBelow(g.dc, 460), (std::vector<std::string>{"0.150 MHz", "30.000 MHz"}));
        EXPECT_TRUE(g.dc.IsClean()) << g.dc.Log();
    }
}

// A unit number beyond the three named ones still writes one text, an empty one, at the same
// place.
TEST(PlotFrame, UnitLabel) {
    struct Case {
        int unit;
        const char* text;
    } cases[] = {{0, "dBuV"}, {1, "dBuV/m"}, {2, "dBmW"}, {3, ""}};
    for (const Case& c : cases) {
        RecordingDc dc;
        DrawUnitLabel(dc, c.unit, Rect{0, 0, 999, 699});
        ASSERT_EQ(dc.texts.size(), 1u);
        EXPECT_EQ(dc.texts[0].text, c.text);
        EXPECT_EQ(dc.texts[0].at, (Point{19, 22}));
        EXPECT_EQ(dc.texts[0].color, Rgb(255, 0, 0));
    }
}

// The cases cover a log axis from 0, ranges of no width, a reversed one, sixty decades, and levels
// far beyond what an int coordinate can hold. No positions are compared, as none would be
// meaningful.
TEST(PlotFrame, DegenerateRangesDrawWithoutFailing) {
    struct Case {
        int logAxis;
        double start, stop, top, bottom;
    } cases[] = {{1, 0, 0, 100, 0},        {0, 0, 0, 100, 0},        {1, 10, 10, 50, 50},
                 {0, 5, 1, 1e300, -1e300}, {1, 1e-30, 1e30, 100, 0}, {0, 1e6, 1e6 + 1, 100, 0}};
    for (const Case& c : cases) {
        GraphFixture g;
        g.params.logFreqAxis = c.logAxis;
        g.Range(c.start, c.stop);
        g.params.levelTop = c.top;
        g.params.levelBottom = c.bottom;
        // Two limit points at 0.15 MHz make a step of no width, and the trace below holds an
        // infinite and a NaN level, so the curves meet bad values as well as the grid.
        g.Limits({{0.15f, 66}, {0.15f, 56}, {0.5f, 56}, {30, 60}});
        g.store.scanTrace.Set(1.0f, 40.0f);
        g.store.scanTrace.Set(2.0f, INFINITY);
        g.store.scanTrace.Set(3.0f, NAN);
        DrawPlotFrame(g.View(), g.dc, 0, g.rect);
        EXPECT_TRUE(g.dc.IsClean());
    }
}

} // namespace
