// The reference scans in the report: drawn in its graph with their legend, named
// beside the graph's unit, everything else where it was.
#include <gtest/gtest.h>
#include <QImage>

#include "graph/ReferenceTraces.h"
#include "record/RecordFiles.h"
#include "record/ReferenceScans.h"
#include "report/BitmapExport.h"
#include "ReportFixture.h"
#include "support/RecordingDc.h"

namespace {

// The colour expected of the line of names. It differs from the black a RecordingDc starts with,
// so a drawing that forgets to set the text colour doesn't match.
constexpr Color kBody = Rgb(1, 1, 1);

// Builds a flat scan of 301 points from 0.15 to 30.0, 0.0995 apart, with the average trace 10
// below the main one; i = 150 falls at 15.075.
ReferenceScan Reference(std::string name, float level) {
    ReferenceScan r;
    r.name = std::move(name);
    for (int i = 0; i <= 300; ++i) {
        const float f = 0.15f + 29.85f * static_cast<float>(i) / 300.0f;
        r.scanTrace.Set(f, level);
        r.avTrace.Set(f, level - 10);
    }
    return r;
}

// The order of the Add calls matters: the tests expect "before.bsa" first in the names and the
// legend, and take its colours from index 0. The view holds the address of `refs`, so it must not
// outlive the fixture.
struct ReferenceReport : ReportFixture {
    ReferenceScans refs;
    ReferenceReport() {
        // Main and average traces lie at 70 and 60 here, at 35 and 25 for the second scan: four
        // separate heights, so that no flat line covers another.
        refs.Add(Reference("before.bsa", 70));
        refs.Add(Reference("ambient.dat", 35));
    }
    PlotView WithReferences() const { return PlotView{params, store, zoom, nullptr, &refs}; }
};

// Checks the colours of every possible slot, not just the two in use, so a label drawn in a wrong
// slot's colour still counts as legend and fails the comparison there.
bool IsReference(Color c) {
    for (std::size_t i = 0; i < kMaxReferenceScans; ++i)
        if (c == ReferenceColor(i) || c == ReferenceAverageColor(i))
            return true;
    return false;
}

// Draws one report twice, without and with references, and sorts the second drawing's texts into
// names, legend and the rest. The rest must equal the first drawing exactly. Each further range
// moves the line of names down by 20: y is 240 for d = 0 and 280 for d = 2.
TEST(ReportReferences, NamedBesideTheUnitAndDrawnWithTheirLegendEverythingElseInPlace) {
    for (int d : {0, 2}) {
        ReferenceReport r;
        r.FurtherRanges(d);
        r.Points(3, 2);
        RecordingDc plain, with;
        DrawReport(plain, 0, r.View(), r.now);
        DrawReport(with, 0, r.WithReferences(), r.now);

        std::vector<TextRecord> others;
        std::vector<std::string> legend;
        const TextRecord* names = nullptr;
        for (const TextRecord& t : with.texts) {
            // The names are picked out by their prefix, because their body colour would otherwise
            // put them among `others` and upset the comparison with the plain report.
            if (t.text.rfind("Reference: ", 0) == 0)
                names = &t;
            else if (IsReference(t.color))
                legend.push_back(t.text);
            else
                others.push_back(t);
        }
        ASSERT_NE(names, nullptr) << d;
        EXPECT_EQ(names->text, "Reference: before.bsa, ambient.dat");
        EXPECT_EQ(names->at, (Point{130, 240 + 20 * d}));
        EXPECT_EQ(names->color, kBody);
        EXPECT_EQ(legend, (std::vector<std::string>{"before.bsa", "ambient.dat"})) << d;
        // Equality covers position, colours and font, and also the font handle. Handles are
        // numbered in order of creation, so an extra object created ahead of a font would show up
        // here too.
        EXPECT_EQ(others, plain.texts) << d;
        // Both traces of each reference in the graph, on paper as on the screen.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(with.LinesWithPen({PS_SOLID, 1, ReferenceColor(i)}).empty()) << i;
            EXPECT_FALSE(with.LinesWithPen({PS_SOLID, 1, ReferenceAverageColor(i)}).empty()) << i;
        }
        EXPECT_TRUE(with.IsClean()) << with.Log();
    }
}

TEST(ReportReferences, LongNamesAreShortenedToTheWidthOfTheGraph) {
    ReferenceReport r;
    // Drops the two scans the fixture added, so that just the four long names compete for the
    // width.
    r.refs.Clear();
    for (int i = 0; i < 4; ++i)
        r.refs.Add(Reference(
            "a very long name of a scan from the chamber " + std::to_string(i) + ".bsa", 30));
    RecordingDc dc;
    DrawReport(dc, 0, r.WithReferences(), r.now);
    const TextRecord* names = nullptr;
    for (const TextRecord& t : dc.texts)
        if (t.text.rfind("Reference: ", 0) == 0)
            names = &t;
    ASSERT_NE(names, nullptr);
    EXPECT_LE(names->at.x + dc.GetTextWidth(names->text), 650);
    // The line has to use the room it has: it must end between 586 and 650, so cutting the names
    // far too short fails as well.
    EXPECT_GT(names->at.x + dc.GetTextWidth(names->text), 650 - 4 * 16);
    // None of the names contains a comma, so three commas mean that all four entries are still
    // there, shortened rather than dropped.
    EXPECT_EQ(std::count(names->text.begin(), names->text.end(), ','), 3);
}

// The picture of a receiver text file: the references in their colours inside the
// graph, at the same height as without them.
TEST(ReportReferences, TheBitmapShowsThemInTheGraph) {
    ReferenceReport r;
    const QImage plain = RenderBitmapPicture(r.View(), kFileReceiverText, r.now);
    const QImage with = RenderBitmapPicture(r.WithReferences(), kFileReceiverText, r.now);
    // One graph rectangle is used to count pixels in both pictures, which needs them to be of the
    // same size.
    ASSERT_EQ(with.size(), plain.size());
    const Rect graph = ReportGraphRect(0, 0, 0);
    auto count = [&](const QImage& image, Color c) {
        // A 16-bit pixel keeps five bits a channel, so a colour read back may differ from the one
        // asked for. Sending the wanted colour through a pixel of this format gives the value to
        // compare with.
        QImage one(1, 1, QImage::Format_RGB555);
        one.fill(QColor(RedOf(c), GreenOf(c), BlueOf(c)));
        int n = 0;
        for (int y = graph.top; y <= graph.bottom; ++y)
            for (int x = graph.left; x <= graph.right; ++x)
                n += image.pixel(x, y) == one.pixel(0, 0);
        return n;
    };
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(count(plain, ReferenceColor(i)), 0) << i;
        EXPECT_GT(count(with, ReferenceColor(i)), 300) << i; // the trace across the graph
        EXPECT_GT(count(with, ReferenceAverageColor(i)), 300) << i;
    }
}

} // namespace
