#include "graph/LimitLines.h"

#include <algorithm>

#include "corrections/LimitLookup.h"
#include "graph/PlotFrame.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

namespace {

// On a linear axis a slope is drawn as a curve, a vertex about this many pixels apart.
constexpr int kCurvePixels = 3;
constexpr int kMaxCurvePieces = 256;

// Entries past the end of the table count as 0.
struct Table {
    const LimitTable& t;
    float F(int i) const { return i >= 0 && i <= kTablePoints ? t.limitFreq[i] : 0.0f; }
    float L(int i) const { return i >= 0 && i < kTablePoints ? t.limitLevel[i] : 0.0f; }
};

// The first j >= from where the frequency falls: the end of the run from `from`.
int RunEnd(const Table& t, int from) {
    for (int j = from; j < kTablePoints; ++j)
        if (t.F(j) > t.F(j + 1))
            return j;
    return kTablePoints - 1;
}

} // namespace

void DrawLimitLine(const PlotView& view, int start, int which, double f0, double f1,
                   const Rect& rect, Dc& dc, int printFlag) {
    const MeasurementParams& p = view.params;
    const Table t{view.store.limits};
    const int w = rect.Width();
    auto x = [&](float f) { return FreqToX(p, view.zoom, f, rect); };
    auto y = [&](double level) { return LevelToY(p, static_cast<float>(level), rect); };
    auto segment = [&](int xa, int ya, int xb, int yb) {
        dc.MoveTo(rect.left + xa, rect.top + ya);
        dc.LineTo(rect.left + xb, rect.top + yb);
    };
    auto stepTo = [&](int xb, int yb) { dc.LineTo(rect.left + xb, rect.top + yb); };

    GdiHandle pen =
        dc.CreatePen(PS_SOLID, printFlag == 1 ? 2 : 1, which == 1 ? kAvColor : kQpColor);
    GdiHandle previous = dc.SelectObject(pen);

    int i = start;
    while (i < kTablePoints && t.F(i) <= t.F(i + 1)) {
        if (t.F(i) < t.F(i + 1)) {
            // A flat segment, then the step to the next level where the run goes on.
            int xa = x(t.F(i)), xb = x(t.F(i + 1));
            const int ya = y(t.L(i)), yb = y(t.L(i + 1));
            if (i == start && t.F(i) <= f0 && f0 < t.F(i + 1))
                xa = 0;
            if (f1 < t.F(i + 1))
                xb = w;
            if (xa <= w && xb <= w) {
                segment(xa, ya, xb, ya);
                if (t.F(i + 1) <= t.F(i + 2) && t.F(i + 1) <= f1)
                    stepTo(xb, yb);
            }
            i += 1;
            continue;
        }
        // Two points at one frequency: a slope to the point after them.
        if (t.F(i + 2) <= 0.0f) {
            i += 1;
            continue;
        }
        const double fa = t.F(i), fc = t.F(i + 2);
        const double la = t.L(i), lb = t.L(i + 1);
        // Straight over log f as the lookup has it: a straight line on a logarithmic axis,
        // a curve on a linear one.
        auto slopeAt = [&](double g) { return SlopeLevel(fa, la, fc, lb, g); };
        double ga = fa;
        int xa = x(t.F(i)), ya = y(la);
        if (i == start && fa <= f0 && f0 < fc) {
            ga = f0;
            xa = 0;
            ya = y(slopeAt(f0));
        }
        double gc = fc;
        int xc, yc;
        if (f1 < fc) {
            gc = f1;
            xc = w;
            yc = y(slopeAt(f1));
        } else {
            xc = x(t.F(i + 2));
            yc = y(lb);
        }
        if (xa <= w && xc <= w) {
            dc.MoveTo(rect.left + xa, rect.top + ya);
            if (p.logFreqAxis != 1) {
                // A vertex every few pixels keeps the curve within a pixel of its value.
                const int pieces = std::clamp((xc - xa) / kCurvePixels, 1, kMaxCurvePieces);
                for (int k = 1; k < pieces; ++k) {
                    const double g = ga + (gc - ga) * k / pieces;
                    stepTo(x(static_cast<float>(g)), y(slopeAt(g)));
                }
            }
            stepTo(xc, yc);
            if (t.L(i + 1) != t.L(i + 2) && t.F(i + 2) <= f1)
                stepTo(xc, y(t.L(i + 2)));
        }
        i += 2;
    }

    dc.SelectObject(previous);
    dc.DeleteObject(pen);
}

void DrawLimitLines(const PlotView& view, const Rect& rect, Dc& dc, int printFlag) {
    const Table t{view.store.limits};
    if (t.F(0) == 0.0f || t.L(0) == 0.0f)
        return;
    const auto [f0, f1] = FreqRange(view.params, view.zoom);

    // The quasi-peak run, entered at the segment that holds the start of the axis.
    const int e = t.F(0) > t.F(1) ? 0 : RunEnd(t, 1);
    int s = 0;
    for (int j = 1; j <= e; ++j)
        if (0.0f < t.F(j) && t.F(j) <= f0)
            ++s;
    if (s > 0 && t.F(s) == t.F(s - 1))
        s -= 1; // a slope that starts left of the axis is entered at its first point
    DrawLimitLine(view, s, 0, f0, f1, rect, dc, printFlag);

    if (t.F(e + 1) <= 0.0f)
        return; // no average line

    int c = 0;
    if (!(t.F(e + 1) > t.F(e + 2))) {
        const int end = RunEnd(t, e + 2);
        for (int j = e + 2; j <= end; ++j)
            if (0.0f < t.F(j) && t.F(j) <= f0)
                ++c;
    }
    int s2 = e + 1 + c;
    if (c > 0 && t.F(s2) == t.F(s2 - 1))
        s2 -= 1;
    DrawLimitLine(view, s2, 1, f0, f1, rect, dc, printFlag);
}
