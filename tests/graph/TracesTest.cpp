#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "graph/PlotFrame.h"
#include "graph/TraceIndex.h"
#include "graph/Traces.h"
#include "GraphFixture.h"

namespace {

struct Vertex {
    int move;
    int x, y;
    friend bool operator==(const Vertex&, const Vertex&) = default;
};

struct Recorder final : TraceVertexSink {
    std::vector<Vertex> vertices;
    void MoveTo(int x, int y) override { vertices.push_back({true, x, y}); }
    void LineTo(int x, int y) override { vertices.push_back({false, x, y}); }
};

std::vector<Vertex> Walk(const GraphFixture& g, const SpectrumTrace& trace) {
    Recorder r;
    WalkTrace(g.View(), trace.Points(), g.rect, r);
    return r.vertices;
}

std::vector<Vertex> IndexedWalk(const GraphFixture& g, const SpectrumTrace& trace) {
    const TraceIndex index(trace.Points());
    Recorder r;
    WalkTrace(g.View(), trace.Points(), g.rect, r, &index);
    return r.vertices;
}

// The frequencies where the column changes, and the floats either side of them: the
// places where a walk that passes over points must decide exactly as one that does not.
std::vector<float> ColumnBoundaries(const GraphFixture& g, int columns) {
    const PlotView v = g.View();
    std::vector<float> out;
    const auto [f0, f1] = FreqRange(v.params, v.zoom);
    float lo = static_cast<float>(f0) * 0.5f;
    for (int c = 1; c <= columns; ++c) {
        // The lowest float in column c or beyond, by halving between lo and f1.
        float a = lo, b = static_cast<float>(f1) * 1.5f;
        if (FreqToX(v.params, v.zoom, b, g.rect) < c)
            break;
        while (std::nextafter(a, b) < b) {
            const float mid = a + (b - a) / 2;
            if (mid <= a || mid >= b)
                break;
            (FreqToX(v.params, v.zoom, mid, g.rect) >= c ? b : a) = mid;
        }
        for (float f : {std::nextafter(b, 0.0f), b, std::nextafter(b, 1e30f)})
            out.push_back(f);
        lo = b;
    }
    return out;
}

// The walk as plainly as it can be written: both columns computed at every point.
std::vector<Vertex> ReferenceWalk(const GraphFixture& g, const SpectrumTrace& trace) {
    const PlotView v = g.View();
    const int w = g.rect.Width(), h = g.rect.Height();
    const float f0 = static_cast<float>(FreqRange(v.params, v.zoom).first);
    auto x = [&](float f) { return FreqToX(v.params, v.zoom, f, g.rect); };
    float pendingFreq = 0, pendingLevel = 0, prevFreq = f0, prevLevel = 0;
    bool penUp = false, started = false, any = false;
    std::vector<Vertex> out;
    for (std::size_t i = 0; i < trace.Size(); ++i) {
        const float f = trace[i].freq, lv = trace[i].level;
        if (!v.zoom.zoomed) {
            if (i == 0)
                penUp = started = true;
        } else {
            auto step = ScanStepAt(v.params, f0);
            if (!started && step && std::fabs(double(f0) - f) < *step) {
                pendingFreq = f;
                pendingLevel = lv;
                penUp = started = true;
            }
        }
        if (x(prevFreq) == x(f)) {
            pendingLevel = std::max({prevLevel, lv, pendingLevel});
            pendingFreq = f;
        } else {
            int xp = x(pendingFreq);
            int yp = std::clamp(LevelToY(v.params, pendingLevel, g.rect), 0, h);
            if (0 <= xp && xp <= w && pendingFreq >= f0) {
                out.push_back({penUp || !any, xp, yp});
                penUp = false;
                any = true;
            }
            pendingFreq = f;
            pendingLevel = lv;
        }
        prevFreq = f;
        prevLevel = lv;
    }
    return out;
}

TEST(Traces, TenPointsInOneColumnGiveOneVertexAtTheirHighestLevel) {
    GraphFixture g;
    g.params.logFreqAxis = 0;
    SpectrumTrace t;
    const float levels[] = {41, 47, 40, 49, 45, 42, 43, 48, 44, 46};
    for (int i = 0; i < 10; ++i)
        t.Set(10.0f + i * 0.001f, levels[i]);
    t.Set(11.0f, 30.0f);
    t.Set(12.0f, 20.0f);
    // 49 at column 190, then 30 at 11 MHz; the column of 12 MHz stays pending.
    EXPECT_EQ(Walk(g, t), (std::vector<Vertex>{{true, 190, 183}, {false, 209, 251}}));
}

TEST(Traces, VerticesAreClampedToThePlotAndShortTracesDrawNothing) {
    GraphFixture g;
    SpectrumTrace t;
    t.Set(1.0f, 120.0f); // above the top
    t.Set(2.0f, -50.0f); // below the bottom
    t.Set(3.0f, 50.0f);
    auto v = Walk(g, t);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].y, 0);
    EXPECT_EQ(v[1].y, 360);

    SpectrumTrace one;
    one.Set(1.0f, 50.0f);
    EXPECT_TRUE(Walk(g, one).empty());
    EXPECT_TRUE(Walk(g, SpectrumTrace{}).empty());
}

TEST(Traces, AZoomedWalkStartsWithAMoveAtTheZoomStart) {
    GraphFixture g;
    g.params.freqStep = 0.005;
    SpectrumTrace t;
    for (int i = 0; i < 2000; ++i)
        t.Set(0.15f + i * 0.005f, 40.0f + (i % 7));
    // The zoom starts within a step of a point: the points before it are not drawn.
    g.Zoom(1.0f, 2.0f);
    auto v = Walk(g, t);
    ASSERT_FALSE(v.empty());
    EXPECT_TRUE(v[0].move);
    EXPECT_GE(v[0].x, 0);
    EXPECT_EQ(std::count_if(v.begin(), v.end(), [](const Vertex& x) { return x.move; }), 1);
    EXPECT_EQ(v, ReferenceWalk(g, t));

    // No range holds the zoom start, so the start test never fires: still a move first.
    g.Zoom(50.0f, 60.0f);
    t.Set(55.0f, 40.0f);
    t.Set(56.0f, 41.0f);
    t.Set(57.0f, 42.0f);
    v = Walk(g, t);
    ASSERT_FALSE(v.empty());
    EXPECT_TRUE(v[0].move);
}

TEST(Traces, TheWalkMatchesTheReferenceOnRandomTraces) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        GraphFixture g;
        g.params.logFreqAxis = static_cast<int>(rng() % 2);
        g.params.freqStep = 0.005;
        if (rng() % 3 == 0) {
            float a = 0.15f + static_cast<float>(rng() % 3000) / 100.0f;
            float b = a + static_cast<float>(rng() % 500 + 1) / 100.0f;
            g.Zoom(a, b);
        }
        g.rect =
            Rect{10, 10, 10 + static_cast<int>(rng() % 1200), 10 + static_cast<int>(rng() % 500)};
        SpectrumTrace t;
        // Some traces sparse, some with many points in every column.
        int n = static_cast<int>(rng() % (round % 5 == 0 ? 40000 : 3000));
        for (int i = 0; i < n; ++i)
            t.Set(0.1f + static_cast<float>(rng() % 100000) / 3000.0f,
                  static_cast<float>(rng() % 1400) / 10.0f - 20.0f);
        ASSERT_EQ(Walk(g, t), ReferenceWalk(g, t)) << round;
    }
}

// An index lets the walk pass over points in runs; the vertices stay exactly those of
// the plain walk: dense and sparse traces, zoomed (also starting within a scan step of
// a point) and not, both axes, frequencies on and beside every column boundary, points
// left and right of a zoomed plot, levels that are no numbers.
TEST(Traces, WithAnIndexTheWalkGivesTheSameVertices) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        GraphFixture g;
        g.params.logFreqAxis = static_cast<int>(rng() % 2);
        g.params.freqStep = (rng() % 2) ? 0.005 : 0.5;
        const int kind = static_cast<int>(rng() % 4);
        if (kind >= 2) {
            const float a = 0.15f + static_cast<float>(rng() % 2990) / 100.0f;
            const float b =
                a + static_cast<float>(rng() % 300 + 1) / (kind == 3 ? 1000.0f : 100.0f);
            g.Zoom(a, b);
        }
        g.rect = Rect{10, 10, 10 + 1 + static_cast<int>(rng() % 900),
                      10 + 1 + static_cast<int>(rng() % 400)};
        SpectrumTrace t;
        const int n = static_cast<int>(rng() % (round % 4 == 0 ? 60000 : 4000));
        for (int i = 0; i < n; ++i) {
            const float f = 0.1f + static_cast<float>(rng() % 1000000) / 30000.0f;
            float level = static_cast<float>(rng() % 1400) / 10.0f - 20.0f;
            if (rng() % 997 == 0)
                level = std::nanf("");
            t.Set(f, level);
        }
        if (round % 3 == 0)
            for (float f : ColumnBoundaries(g, g.rect.Width()))
                t.Set(f, static_cast<float>(rng() % 1000) / 10.0f);
        ASSERT_EQ(IndexedWalk(g, t), ReferenceWalk(g, t)) << "round " << round;
    }
}

TEST(Traces, TheIndexAnswersAsAPlainSearchDoes) {
    std::mt19937 rng(5);
    SpectrumTrace t;
    for (int i = 0; i < 5000; ++i)
        t.Set(static_cast<float>(rng() % 100000) / 100.0f,
              static_cast<float>(rng() % 1000) / 10.0f);
    const auto points = t.Points();
    const TraceIndex index(points);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t a = rng() % points.size();
        const std::size_t b = a + 1 + rng() % (points.size() - a);
        float best = points[a].level;
        for (std::size_t i = a; i < b; ++i)
            best = std::max(best, points[i].level);
        ASSERT_EQ(index.MaxLevel(a, b), best) << a << " " << b;
        const double bound = static_cast<double>(rng() % 110000) / 100.0;
        std::size_t first = a;
        while (first < points.size() && static_cast<double>(points[first].freq) < bound)
            ++first;
        ASSERT_EQ(index.FirstNotBelow(a, bound), first) << a << " " << bound;
    }
}

TEST(Traces, DrawTracesUsesBluePenThenRedPen) {
    GraphFixture g;
    for (float f : {1.0f, 2.0f, 3.0f}) {
        g.store.scanTrace.Set(f, 50.0f);
        g.store.avTrace.Set(f, 40.0f);
    }
    DrawTraces(g.View(), g.rect, g.dc, 1);
    ASSERT_EQ(g.dc.lines.size(), 2u);
    EXPECT_EQ(g.dc.lines[0].pen, (RecordedPen{PS_SOLID, 1, kQpColor}));
    EXPECT_EQ(g.dc.lines[1].pen, (RecordedPen{PS_SOLID, 1, kAvColor}));
    EXPECT_TRUE(g.dc.IsClean()) << g.dc.Log();
}

} // namespace
