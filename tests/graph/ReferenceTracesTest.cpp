/*
 * Draws a graph with reference scans into a recording device context and checks the lines, texts
 * and fills it has recorded. Most tests go through the whole frame drawing, so they also fix the
 * order in which limits, references, traces and legend are painted. The fixture supplies a
 * measurement and two references whose levels all differ, which lets a line be told by its height
 * as well as by its pen. The readout beside the marker is drawn by a call of its own and placed by
 * the box of the legend.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "graph/Marker.h"
#include "graph/PlotFrame.h"
#include "graph/ReferenceTraces.h"
#include "graph/TraceIndex.h"
#include "GraphFixture.h"
#include "record/ReferenceScans.h"

namespace {

constexpr Color kBlue = Rgb(0, 0, 255), kRed = Rgb(255, 0, 0);

// The average trace runs 10 dB below the main one, and the shift moves both, so each reference
// draws two flat lines at known levels.
ReferenceScan Reference(const std::string& name, float shift) {
    ReferenceScan r;
    r.name = name;
    for (float f : {0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f}) {
        r.scanTrace.Set(f, 40.0f + shift);
        r.avTrace.Set(f, 30.0f + shift);
    }
    return r;
}

// A measurement with both limit lines and both traces, and two references.
struct ReferenceGraph : GraphFixture {
    // The views handed out below hold a pointer to this, so it has to outlive them. Each draw
    // takes a new view and sees what refs holds by then.
    ReferenceScans refs;
    ReferenceGraph() {
        Limits({{0.15f, 66}, {30, 60}, {0.15f, 56}, {30, 50}});
        for (float f : {0.2f, 0.4f, 1.0f, 3.0f, 9.0f, 25.0f}) {
            store.scanTrace.Set(f, 45);
            store.avTrace.Set(f, 35);
        }
        refs.Add(Reference("before.bsa", 6));
        refs.Add(Reference("ambient.dat", -20));
    }
    // The null pointer stands in the place of the trace indexes, so these draws use the plain walk
    // over the points.
    PlotView WithReferences() const { return PlotView{params, store, zoom, nullptr, &refs}; }
};

// The pens of the solid lines, one entry for each run of lines drawn with the same pen.
std::vector<RecordedPen> SolidPenRuns(const RecordingDc& dc) {
    // Lines with another style or in the frame's colour are skipped and do not end a run: grid
    // lines between two lines of one pen still leave a single entry.
    std::vector<RecordedPen> runs;
    for (const LineRecord& l : dc.lines)
        if (l.pen.style == PS_SOLID && l.pen.color != kFrameColor &&
            (runs.empty() || !(runs.back() == l.pen)))
            runs.push_back(l.pen);
    return runs;
}

TEST(ReferenceTraces, LieBetweenTheLimitLinesAndTheTracesEachInItsColours) {
    ReferenceGraph g;
    // Later lines cover earlier ones, so the order of the pens is the order of the layers: the
    // measurement's own traces must stay on top of the references.
    DrawPlotFrame(g.WithReferences(), g.dc, 0, g.rect);
    const std::vector<RecordedPen> expected = {
        {PS_SOLID, 1, kBlue},                    // quasi-peak limit
        {PS_SOLID, 1, kRed},                     // average limit
        {PS_SOLID, 1, ReferenceColor(0)},        // first reference, main
        {PS_SOLID, 1, ReferenceAverageColor(0)}, // and average
        {PS_SOLID, 1, ReferenceColor(1)},        // second reference
        {PS_SOLID, 1, ReferenceAverageColor(1)},
        {PS_SOLID, 1, kBlue},             // main trace
        {PS_SOLID, 1, kRed},              // average trace
        {PS_SOLID, 2, ReferenceColor(0)}, // the legend's samples
        {PS_SOLID, 2, ReferenceColor(1)},
    };
    EXPECT_EQ(SolidPenRuns(g.dc), expected) << g.dc.Log();
    // Each reference line sits at its level: 46 and 36, 20 and 10 dB on 100 to 0 dB.
    for (auto [color, level] : {std::pair{ReferenceColor(0), 46},
                                {ReferenceAverageColor(0), 36},
                                {ReferenceColor(1), 20},
                                {ReferenceAverageColor(1), 10}})
        for (const LineRecord& l : g.dc.LinesWithPen({PS_SOLID, 1, color}))
            EXPECT_EQ(l.to.y, g.rect.top + LevelToY(g.params, static_cast<float>(level), g.rect));
    EXPECT_TRUE(g.dc.IsClean()) << g.dc.Log();
}

// A null pointer and an empty set must give the same drawing, down to the whole log. With
// references present, taking out what has their colours must leave exactly the plain lines and
// texts, in the same order.
TEST(ReferenceTraces, WithoutReferencesNothingOfThemIsDrawn) {
    ReferenceGraph g;
    DrawPlotFrame(g.View(), g.dc, 0, g.rect);
    const std::string plain = g.dc.Log();
    const ReferenceScans none;
    RecordingDc empty;
    DrawPlotFrame(PlotView{g.params, g.store, g.zoom, nullptr, &none}, empty, 0, g.rect);
    EXPECT_EQ(empty.Log(), plain);
    // With references, everything else is drawn as without them.
    RecordingDc with;
    DrawPlotFrame(g.WithReferences(), with, 0, g.rect);
    auto isReference = [](Color c) {
        for (std::size_t i = 0; i < kMaxReferenceScans; ++i)
            if (c == ReferenceColor(i) || c == ReferenceAverageColor(i))
                return true;
        return false;
    };
    std::vector<LineRecord> lines;
    for (const LineRecord& l : with.lines)
        if (!isReference(l.pen.color))
            lines.push_back(l);
    EXPECT_EQ(lines, g.dc.lines);
    std::vector<std::string> texts;
    for (const TextRecord& t : with.texts)
        if (!isReference(t.color))
            texts.push_back(t.text);
    EXPECT_EQ(texts, g.dc.Texts());
    // Without this the comparison above would also pass if no reference had been drawn at all.
    EXPECT_GT(with.lines.size(), lines.size());
}

TEST(ReferenceTraces, TheIndexedWalkOfAReferenceDrawsThePlainWalksLines) {
    ReferenceGraph g;
    ReferenceScan big;
    big.name = "dense.bsa";
    // The fixed seed gives the same trace in every run, so a failure can be repeated.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-5, 5);
    for (int i = 0; i < 40000; ++i) {
        // The points are evenly spaced on a logarithmic axis from 0.15 to just under 30 MHz. On
        // 576 columns that is about 70 points a column, enough for the indexed walk to have runs
        // to pass over.
        const float f = static_cast<float>(0.15 * std::pow(200.0, i / 40000.0));
        big.scanTrace.Set(f, 40 + noise(rng));
        big.avTrace.Set(f, 30 + noise(rng));
    }
    g.refs.Clear();
    g.refs.Add(std::move(big));
    // One set of indexes serves both zooms: what the first pass leaves in it must still give the
    // right lines in the second.
    TraceIndexes indexes;
    for (ZoomState zoom : {ZoomState{}, ZoomState{1, 0.7f, 8.5f}}) {
        g.zoom = zoom;
        RecordingDc plain, indexed;
        DrawPlotFrame(g.WithReferences(), plain, 0, g.rect);
        DrawPlotFrame(PlotView{g.params, g.store, g.zoom, &indexes, &g.refs}, indexed, 0, g.rect);
        EXPECT_EQ(indexed.LinesWithColor(ReferenceColor(0)),
                  plain.LinesWithColor(ReferenceColor(0)));
        EXPECT_EQ(indexed.LinesWithColor(ReferenceAverageColor(0)),
                  plain.LinesWithColor(ReferenceAverageColor(0)));
        // Guards against two empty lists comparing equal.
        EXPECT_GT(plain.LinesWithColor(ReferenceAverageColor(0)).size(), 100u);
    }
}

TEST(ReferenceLegend, NamesEachReferenceInItsColourInThePlotsUpperRightCorner) {
    ReferenceGraph g;
    g.refs.Add(Reference(std::string(200, 'x') + ".bsa", 0)); // far too long a name
    DrawPlotFrame(g.WithReferences(), g.dc, 0, g.rect);
    std::vector<TextRecord> names;
    for (std::size_t i = 0; i < g.refs.Size(); ++i) {
        // A reference's main colour is used for one text only, its name, which is how the name is
        // found here. The average colour has no text of its own to look for.
        const std::vector<TextRecord> t = g.dc.TextsWithColor(ReferenceColor(i));
        ASSERT_EQ(t.size(), 1u) << i;
        names.push_back(t[0]);
    }
    EXPECT_EQ(names[0].text, "before.bsa");
    EXPECT_EQ(names[1].text, "ambient.dat");
    // Shortened to a third of the plot's width.
    EXPECT_EQ(names[2].text.substr(names[2].text.size() - 3), "…");
    EXPECT_LE(g.dc.GetTextWidth(names[2].text), g.rect.Width() / 3);
    // The name must not be cut shorter than needed: on a plot 576 pixels wide it has to measure
    // more than 176 and at most 192 pixels.
    EXPECT_GT(g.dc.GetTextWidth(names[2].text), g.rect.Width() / 3 - 16);

    // On white, inside the plot at its upper right corner, a row a reference, the names
    // flush left in the box and the widest ending at the box's inner edge.
    const Rect box = ReferenceLegendBox(g.WithReferences(), g.rect, g.dc);
    EXPECT_EQ(box.right, g.rect.right - 4);
    EXPECT_EQ(box.top, g.rect.top + 4);
    EXPECT_GT(box.left, g.rect.left + g.rect.Width() / 2);
    // Three rows, with a margin of 4 pixels above and below them.
    EXPECT_EQ(box.bottom, box.top + 8 + 3 * kLegendRowHeight);
    ASSERT_FALSE(g.dc.fills.empty());
    // The box is the last fill, so no later one can cover the names.
    EXPECT_EQ(g.dc.fills.back(), (FillRecord{FillRecord::Solid, box, Rgb(255, 255, 255)}));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].at.x, names[2].at.x);
        EXPECT_EQ(names[i].at.y, box.top + 4 + static_cast<int>(i) * kLegendRowHeight);
        EXPECT_EQ(names[i].bkMode, TRANSPARENT);
    }
    EXPECT_EQ(names[2].at.x + g.dc.GetTextWidth(names[2].text), box.right - 4);
    EXPECT_EQ(g.dc.BkMode(), OPAQUE); // as the drawing found it
    EXPECT_TRUE(g.dc.IsClean()) << g.dc.Log();
}

TEST(ReferenceColors, StandApartFromEverythingElseOnTheGraphAndReadOnWhite) {
    // The list starts with the colours the graph already uses and takes in each reference colour
    // once checked, so every reference colour is compared with the fixed ones and with those of
    // the references before it.
    std::vector<Color> seen = {
        kBlue, kRed, Rgb(0, 255, 0), kFrameColor, kPaperGridColor, Rgb(255, 255, 255)};
    for (std::size_t i = 0; i < kMaxReferenceScans; ++i) {
        for (Color c : {ReferenceColor(i), ReferenceAverageColor(i)}) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0) << i;
            seen.push_back(c);
        }
        // Weighted brightness from 0 to 255: white gives 255, pure blue only 29. The upper bounds
        // below keep the lines dark enough for a white ground, and an average trace must be
        // lighter than its main one.
        auto luma = [](Color c) {
            return 0.299 * RedOf(c) + 0.587 * GreenOf(c) + 0.114 * BlueOf(c);
        };
        EXPECT_LT(luma(ReferenceColor(i)), 150) << i;
        EXPECT_LT(luma(ReferenceAverageColor(i)), 200) << i;
        EXPECT_GT(luma(ReferenceAverageColor(i)), luma(ReferenceColor(i))) << i;
    }
}

TEST(ReferenceReadout, GivesEachReferencesLevelAndDifferenceBesideTheMarkersOwnTexts) {
    ReferenceGraph g;
    g.refs.Clear();
    // The difference is the marker's level less the reference's: 40 - 46.2 = -6.2 and 40 - 36.8 =
    // +3.2. Had a neighbouring point at 0 dB been taken, the row would read 0.000dB and +40.0.
    const float levels[] = {46.2f, 36.8f, 40.0f, 10.0f};
    for (int i = 0; i < 4; ++i) {
        ReferenceScan r;
        r.name = "r" + std::to_string(i);
        // The marker at 2.0 is nearest the point at 2.05, not those at 1.8 and 2.3.
        r.scanTrace.Set(1.8f, 0);
        r.scanTrace.Set(2.05f, levels[i]);
        r.scanTrace.Set(2.3f, 0);
        g.refs.Add(std::move(r));
    }
    const Rect client{0, 0, 1000, 700}, plot{40, 70, 760, 490};
    MarkerPosition scan{2.0f, 40.0f}, av{2.0f, 30.0f};
    g.store.scanTrace.Set(2.0f, 40.0f);
    g.store.avTrace.Set(2.0f, 30.0f);
    DrawMarker(g.WithReferences(), g.dc, plot, client, scan, av);
    // The marker's own texts come first; the readout's rows are found by counting on from here.
    const std::size_t own = g.dc.texts.size();
    DrawReferenceReadout(g.WithReferences(), g.dc, plot, scan.freq, scan.level);
    const Rect legend = ReferenceLegendBox(g.WithReferences(), plot, g.dc);
    const std::string expected[] = {"46.200dB  Δ −6.2 dB", "36.800dB  Δ +3.2 dB",
                                    "40.000dB  Δ 0.0 dB", "10.000dB  Δ +30.0 dB"};
    ASSERT_EQ(g.dc.texts.size(), own + 4);
    for (int i = 0; i < 4; ++i) {
        const TextRecord& t = g.dc.texts[own + i];
        EXPECT_EQ(t.text, expected[i]);
        EXPECT_EQ(t.color, ReferenceColor(i));
        // Right under the legend, inside the plot, right-aligned as the names are.
        EXPECT_LE(t.at.x + g.dc.GetTextWidth(t.text), legend.right);
        EXPECT_GE(t.at.x + g.dc.GetTextWidth(t.text), legend.right - 8);
        // The first row starts at the legend's lower edge, so a change of the legend's height
        // moves the readout with it.
        EXPECT_EQ(t.at.y, legend.bottom + kLegendRowHeight * i);
        EXPECT_GE(t.at.x, plot.left);
        EXPECT_LE(t.at.y + kLegendRowHeight, plot.bottom);
    }
    // No text stands over another.
    auto box = [&](const TextRecord& t) {
        return Rect{t.at.x, t.at.y, t.at.x + g.dc.GetTextWidth(t.text), t.at.y + 15};
    };
    for (std::size_t a = 0; a < g.dc.texts.size(); ++a)
        for (std::size_t b = a + 1; b < g.dc.texts.size(); ++b) {
            const Rect p = box(g.dc.texts[a]), q = box(g.dc.texts[b]);
            // Two boxes are apart if one ends before the other begins, either across or down;
            // edges that touch are allowed.
            EXPECT_TRUE(p.right <= q.left || q.right <= p.left || p.bottom <= q.top ||
                        q.bottom <= p.top)
                << g.dc.texts[a].text << " / " << g.dc.texts[b].text;
        }
}

TEST(ReferenceReadout, SaysNothingForAReferenceThatDoesNotReachTheMarker) {
    ReferenceGraph g; // references from 0.2 to 20 MHz
    const Rect plot{40, 70, 760, 490};
    // The first and last points of a reference still count. Beyond them there is no row, although
    // a nearest point could be found: 25 MHz must not show the level at 20 MHz.
    for (auto [freq, rows] : {std::pair{0.15f, 0u}, {0.2f, 2u}, {20.0f, 2u}, {25.0f, 0u}}) {
        RecordingDc dc;
        DrawReferenceReadout(g.WithReferences(), dc, plot, freq, 40.0f);
        EXPECT_EQ(dc.texts.size(), rows) << freq;
    }
}

TEST(ReferenceReadout, DifferenceIsToATenthWithATrueMinus) {
    // The sign is chosen after rounding: -0.04 becomes 0.0 and loses its minus. A value that is no
    // number gets no sign either. The minus expected here is the typographic character, which a
    // plain hyphen would not match.
    const std::pair<double, const char*> cases[] = {
        {-6.24, "Δ −6.2 dB"}, {3.2, "Δ +3.2 dB"},    {-0.04, "Δ 0.0 dB"},
        {0.0, "Δ 0.0 dB"},    {12.96, "Δ +13.0 dB"}, {std::nan(""), "Δ nan dB"}};
    for (auto [value, text] : cases)
        EXPECT_EQ(FormatLevelDifference(value), text) << value;
}

} // namespace
