/*
 * Draws the reference scans of a view: their traces, a legend, a marker readout and a one-line
 * list of names for text output. Each entry point first asks References for the scans and does
 * nothing when there are none. The index of a reference ties everything together: it picks the
 * colour, the legend row, the readout row and the cached trace index. LayOutLegend measures names
 * in the context's current font and is run anew by both the legend and the readout, so the same
 * font has to be selected for the two to line up. Both fill white boxes and therefore have to be
 * drawn after the traces.
 */
#include "graph/ReferenceTraces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graph/TraceIndex.h"
#include "graph/Traces.h"
#include "record/NumberFormat.h"
#include "record/ReferenceScans.h"

namespace {

// The size comes from kMaxReferenceScans: raising that constant compiles without new entries here,
// and the added references would then share one value-initialised colour.
constexpr Color kReferenceColors[kMaxReferenceScans] = {
    Rgb(0, 128, 0),   // dark green
    Rgb(192, 0, 192), // magenta
    Rgb(224, 112, 0), // dark orange
    Rgb(0, 128, 128), // teal
};

// Moves a colour channel two fifths of the way to 255 in integer arithmetic: 0 becomes 102, 128
// becomes 178 (127 * 2 / 5 = 50), and 255 stays. Dark green (0, 128, 0) thus turns into (102, 178,
// 102).
constexpr int Lighter(int c) {
    return c + (255 - c) * 2 / 5;
}

// A missing list and an empty one both give null, so callers need one check, and past it Size() is
// at least 1, which the division in ReferenceNamesLine relies on.
const ReferenceScans* References(const PlotView& view) {
    return view.references && !view.references->Empty() ? view.references : nullptr;
}

// The length of the UTF-8 character that starts at `i`.
std::size_t CharLength(const std::string& s, std::size_t i) {
    std::size_t n = 1;
    // Bytes of the form 10xxxxxx continue a character. The count starts at 1 even on a stray
    // continuation byte, so a loop stepping by this length moves forward on malformed text too.
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

} // namespace

// Tries ever longer prefixes, cut only where a character ends, and keeps the last one that fits
// together with its ellipsis. The lone "…" is the least it returns for a text that is too wide,
// even where that itself exceeds the width.
std::string ShortenedText(Dc& dc, const std::string& text, int width) {
    if (dc.GetTextWidth(text) <= width)
        return text;
    std::vector<std::size_t> ends; // where each character ends
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
        ends.push_back(i + CharLength(text, i));
    std::string best = "…";
    for (std::size_t end : ends) {
        std::string candidate = text.substr(0, end) + "…";
        if (dc.GetTextWidth(candidate) > width)
            break;
        best = std::move(candidate);
    }
    return best;
}

namespace {

struct LegendLayout {
    Rect box;
    int textX = 0;
    std::vector<std::string> names;
};

constexpr int kLegendPad = 4;
constexpr int kSampleLength = 20;
constexpr int kSampleGap = 6;

// Works inwards from the right edge. In a plot from (0, 0) that is 600 wide, with two names of
// which the wider measures 100, the box ends at 596, the names start at 596 - 4 - 100 = 492, the
// box starts at 492 - 6 - 20 - 4 = 462, and it runs from y 4 to 4 + 8 + 32 = 44.
LegendLayout LayOutLegend(const ReferenceScans& refs, const Rect& rect, Dc& dc) {
    LegendLayout layout;
    // The floor of 16 leaves names a positive width limit in a very narrow or inverted rectangle.
    const int widest = std::max(rect.Width() / 3, 16);
    int width = 0;
    for (std::size_t i = 0; i < refs.Size(); ++i) {
        layout.names.push_back(ShortenedText(dc, refs[i].name, widest));
        width = std::max(width, dc.GetTextWidth(layout.names.back()));
    }
    const int right = rect.right - kLegendPad;
    layout.textX = right - kLegendPad - width;
    const int left = layout.textX - kSampleGap - kSampleLength - kLegendPad;
    const int top = rect.top + kLegendPad;
    const int rows = static_cast<int>(refs.Size());
    layout.box = Rect{left, top, right, top + 2 * kLegendPad + rows * kLegendRowHeight};
    return layout;
}

} // namespace

Color ReferenceColor(std::size_t i) {
    return kReferenceColors[i % kMaxReferenceScans];
}

Color ReferenceAverageColor(std::size_t i) {
    const Color c = ReferenceColor(i);
    return Rgb(Lighter(RedOf(c)), Lighter(GreenOf(c)), Lighter(BlueOf(c)));
}

void DrawReferenceTraces(const PlotView& view, const Rect& rect, Dc& dc) {
    const ReferenceScans* refs = References(view);
    if (!refs)
        return;
    // The indexes are optional; without them DrawTrace gets null and walks the points one by one.
    const TraceIndexes* indexes = view.traceIndexes;
    for (std::size_t i = 0; i < refs->Size(); ++i) {
        const ReferenceScan& ref = (*refs)[i];
        DrawTrace(view, ref.scanTrace,
                  indexes ? indexes->Reference(i, false, ref.scanTrace) : nullptr,
                  ReferenceColor(i), rect, dc);
        // Drawn after the main trace of the same reference, so the average lies over it where they
        // cross.
        DrawTrace(view, ref.avTrace, indexes ? indexes->Reference(i, true, ref.avTrace) : nullptr,
                  ReferenceAverageColor(i), rect, dc);
    }
}

Rect ReferenceLegendBox(const PlotView& view, const Rect& rect, Dc& dc) {
    const ReferenceScans* refs = References(view);
    return refs ? LayOutLegend(*refs, rect, dc).box : Rect{};
}

void DrawReferenceLegend(const PlotView& view, const Rect& rect, Dc& dc) {
    const ReferenceScans* refs = References(view);
    if (!refs)
        return;
    const LegendLayout layout = LayOutLegend(*refs, rect, dc);
    // On white, so that the names read over the grid and the traces.
    dc.FillSolidRect(layout.box, Rgb(255, 255, 255));
    const int previousMode = dc.SetBkMode(TRANSPARENT);
    for (std::size_t i = 0; i < refs->Size(); ++i) {
        const int y = layout.box.top + kLegendPad + static_cast<int>(i) * kLegendRowHeight;
        // The old pen is selected back before this one is deleted, because GDI does not delete a
        // pen that is still selected into a context.
        const GdiHandle pen = dc.CreatePen(PS_SOLID, 2, ReferenceColor(i));
        const GdiHandle previous = dc.SelectObject(pen);
        const int sampleRight = layout.textX - kSampleGap;
        dc.MoveTo(sampleRight - kSampleLength, y + kLegendRowHeight / 2);
        dc.LineTo(sampleRight, y + kLegendRowHeight / 2);
        dc.SelectObject(previous);
        dc.DeleteObject(pen);
        dc.SetTextColor(ReferenceColor(i));
        dc.TextOut(layout.textX, y, layout.names[i]);
    }
    dc.SetBkMode(previousMode);
}

std::string ReferenceNamesLine(const PlotView& view, Dc& dc, int width) {
    const ReferenceScans* refs = References(view);
    if (!refs)
        return std::string();
    const std::string label = "Reference: ", separator = ", ";
    // An `each` of 0 means full names; a positive value is the width limit applied to each name.
    auto join = [&](int each) {
        std::string line = label;
        for (std::size_t i = 0; i < refs->Size(); ++i) {
            if (i > 0)
                line += separator;
            line += each > 0 ? ShortenedText(dc, (*refs)[i].name, each) : (*refs)[i].name;
        }
        return line;
    };
    std::string line = join(0);
    if (dc.GetTextWidth(line) <= width)
        return line;
    const int n = static_cast<int>(refs->Size());
    // What the label and the n - 1 separators leave is split evenly: a width of 400 with a label
    // of 70, separators of 10 and three names gives 310 / 3 = 103 for each. Room that a short name
    // does not use is not passed on to the others.
    const int room = width - dc.GetTextWidth(label) - (n - 1) * dc.GetTextWidth(separator);
    // At least 1, since 0 would ask `join` for full names again. With too little room the names
    // shrink to "…" and the line can still be wider than `width`.
    return join(std::max(room / n, 1));
}

std::string FormatLevelDifference(double difference) {
    // The sign is chosen from the rounded text, not from the number, so -0.04 reads "0.0" without
    // a minus.
    std::string magnitude = FormatFixed(std::fabs(difference), 1);
    const char* sign = "";
    if (std::isnan(difference))
        magnitude = "nan";
    else if (magnitude != "0.0")
        sign = difference < 0 ? "−" : "+";
    return std::string("Δ ") + sign + magnitude + " dB";
}

// Rows are collected before anything is drawn, because the white background goes under the text
// and needs the widest row first.
void DrawReferenceReadout(const PlotView& view, Dc& dc, const Rect& plotRect, float markerFreq,
                          float markerLevel) {
    const ReferenceScans* refs = References(view);
    if (!refs)
        return;
    // Under the legend, inside the plot and on white as the legend is: the margin
    // above the plot holds the marker's own readout, its delta and its distance to the
    // limit, and has no room left for four more rows.
    const Rect legend = ReferenceLegendBox(view, plotRect, dc);
    struct Row {
        std::string text;
        int y;
        std::size_t reference;
    };
    std::vector<Row> rows;
    int widest = 0;
    for (std::size_t i = 0; i < refs->Size(); ++i) {
        const std::span<const SpectrumTrace::Point> points = (*refs)[i].scanTrace.Points();
        // Outside the reference's own band its nearest point says nothing of the level
        // at the marker: its row stays empty.
        if (points.empty() || markerFreq < points.front().freq || markerFreq > points.back().freq)
            continue;
        const std::optional<std::size_t> nearest = NearestPoint(points, markerFreq);
        const float level = points[*nearest].level;
        std::string text = FormatFixed(level, 3) + "dB  " +
                           FormatLevelDifference(static_cast<double>(markerLevel) - level);
        widest = std::max(widest, dc.GetTextWidth(text));
        // The row's place follows from the reference's index, not from the number of rows so far:
        // if only references 0 and 2 reach the marker, they stand at offsets 0 and 32 below the
        // legend, and the background ends at 48.
        rows.push_back(
            {std::move(text), legend.bottom + static_cast<int>(i) * kLegendRowHeight, i});
    }
    if (rows.empty())
        return;
    const int right = legend.right - kLegendPad;
    dc.FillSolidRect(Rect{right - widest - kLegendPad, legend.bottom, legend.right,
                          rows.back().y + kLegendRowHeight},
                     Rgb(255, 255, 255));
    const int previousMode = dc.SetBkMode(TRANSPARENT);
    for (const Row& row : rows) {
        dc.SetTextColor(ReferenceColor(row.reference));
        dc.TextOut(right - dc.GetTextWidth(row.text), row.y, row.text);
    }
    dc.SetBkMode(previousMode);
}
