#include "graph/PlotFrame.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "graph/LimitLines.h"
#include "graph/ReferenceTraces.h"
#include "graph/Traces.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"

namespace {

// Level grids of more lines than this are not drawn: only a damaged level range gets
// there, and it must not keep the repaint busy.
constexpr std::int64_t kMaxLevelLines = 10000;
// The same for the linear grid, whose frequencies count up from 0.
constexpr long kMaxLinearSteps = 20'000'000;

std::int64_t TruncLevel(double v) {
    if (std::isnan(v))
        return 0;
    if (v > 1e15)
        return static_cast<std::int64_t>(1e15);
    if (v < -1e15)
        return static_cast<std::int64_t>(-1e15);
    return static_cast<std::int64_t>(v);
}

// Labels are formatted without the C library's locale: the window program runs in the
// user's locale, which may write a decimal comma.
std::string Fixed(double value, int decimals, const char* suffix = "") {
    return FormatFixed(value, decimals) + suffix;
}

void DrawLevelGrid(const PlotView& view, Dc& dc, const Rect& rect) {
    const MeasurementParams& p = view.params;
    const std::int64_t top = TruncLevel(p.levelTop);
    const std::int64_t bottom = TruncLevel(p.levelBottom);
    const std::int64_t n = (top - bottom) / 10;
    if (n < 0 || n > kMaxLevelLines)
        return;
    for (std::int64_t i = 0; i <= n; ++i) {
        if (n > 10 && i % 2 == 1)
            continue; // above ten lines only every second one
        const int y = LevelGridY(p, static_cast<int>(i), rect);
        const std::int64_t label = (bottom / 10 + n - i) * 10;
        dc.TextOut(rect.left - 30, rect.top + y - 5, std::to_string(label));
        dc.MoveTo(rect.left, rect.top + y);
        dc.LineTo(rect.right, rect.top + y);
    }
}

void VerticalLine(Dc& dc, const Rect& rect, int x) {
    dc.MoveTo(rect.left + x, rect.top);
    dc.LineTo(rect.left + x, rect.bottom);
}

// Lines at 1 to 9 times every power of ten from 0.01 MHz, in single precision as the
// decade multiplier is kept; labels at the 1 and 5 multiples. The frequencies are kept
// in single precision; their offsets are computed in double, as every mapping of the
// graph is.
void DrawLogGrid(Dc& dc, const Rect& rect, double f0d, double f1d) {
    const float f0 = static_cast<float>(f0d);
    const float f1 = static_cast<float>(f1d);
    const int w = rect.Width();
    // Without a positive, finite, rising range there is no logarithmic axis to divide.
    if (w < 0 || !(f0 > 0) || !(f1 > f0) || !std::isfinite(f1))
        return;
    const float ratio = f1 / f0;
    const double logRatio = std::log10(static_cast<double>(ratio));
    float m = 0.01f;
    float f = 0.0f;
    int x = 0;
    while (f <= f1 && std::isfinite(m)) {
        for (int k = 1; k <= 9; ++k) {
            f = static_cast<float>(k) * m;
            if (f >= f0) {
                x = TruncOffset(std::log10(static_cast<double>(f) / f0) / logRatio * w);
                if (x < w - 1) {
                    VerticalLine(dc, rect, x);
                    if ((k == 1 || k == 5) && 0 < x && x < w)
                        dc.TextOut(rect.left + x - 10, rect.bottom + 10, Fixed(f, 2));
                }
            }
        }
        m = m * 10.0f;
        if (x > w)
            break;
    }
}

// The step that gives the span more than 4 and at most 10 divisions: a fifth, a half
// or a whole of the decade the span lies in.
float LinearStep(float span) {
    float u = 0.01f;
    float step = 0.01f;
    if (span > 0.01f) {
        do {
            const float t = u * 10.0f;
            if (span <= t)
                step = span <= 2.0f * u ? u * 0.2f : span <= 5.0f * u ? u * 0.5f : u;
            u = t;
        } while (!(span <= u));
    }
    return step;
}

// Lines at whole multiples of the step counted from 0, summed in single precision; the
// offsets in double.
void DrawLinearGrid(Dc& dc, const Rect& rect, double f0d, double f1d) {
    const float f0 = static_cast<float>(f0d);
    const float f1 = static_cast<float>(f1d);
    const float span = f1 - f0;
    if (!std::isfinite(span) || !std::isfinite(f0))
        return;
    const float step = LinearStep(span);
    const int w = rect.Width();
    float f = step;
    for (long n = 0; n < kMaxLinearSteps; ++n) {
        const int x = TruncOffset((static_cast<double>(f) - f0) / span * w);
        if (x <= w && f >= f0) {
            VerticalLine(dc, rect, x);
            if (0 < x && x < w)
                dc.TextOut(rect.left + x - 10, rect.bottom + 20, Fixed(f, 2));
        }
        const float next = f + step;
        if (x > w || next > f1 || next == f)
            break;
        f = next;
    }
}

} // namespace

const char* LevelUnitText(int levelUnit) {
    switch (levelUnit) {
    case 0:
        return "dBuV";
    case 1:
        return "dBuV/m";
    case 2:
        return "dBmW";
    default:
        return "";
    }
}

std::string LevelUnitText(const MeasurementParams& params, const DataStore& store) {
    return store.levelUnit.empty() ? std::string(LevelUnitText(params.levelUnit)) : store.levelUnit;
}

void DrawUnitLabel(Dc& dc, std::string_view unit, const Rect& clientRect) {
    const int cw = clientRect.Width();
    const int ch = clientRect.Height();
    dc.SetTextColor(Rgb(255, 0, 0));
    dc.TextOut(2 * cw / 100, 3 * ch / 100 + 2, unit);
}

void DrawUnitLabel(Dc& dc, int levelUnit, const Rect& clientRect) {
    DrawUnitLabel(dc, std::string_view(LevelUnitText(levelUnit)), clientRect);
}

void DrawFrameBorder(Dc& dc, const Rect& rect, double f0, double f1) {
    GdiHandle pen = dc.CreatePen(PS_SOLID, 1, kFrameColor);
    GdiHandle previous = dc.SelectObject(pen);
    dc.MoveTo(rect.left, rect.top);
    dc.LineTo(rect.left, rect.bottom);
    dc.LineTo(rect.right, rect.bottom);
    dc.LineTo(rect.right, rect.top);
    dc.LineTo(rect.left, rect.top);
    dc.SetTextColor(kFrameColor);
    dc.TextOut(rect.left - 30, rect.bottom + 30, Fixed(f0, 3, " MHz"));
    dc.TextOut(rect.right - 40, rect.bottom + 30, Fixed(f1, 3, " MHz"));
    dc.SelectObject(previous);
    dc.DeleteObject(pen);
}

void DrawPlotFrame(const PlotView& view, Dc& dc, int printFlag, const Rect& rect) {
    const auto [f0, f1] = FreqRange(view.params, view.zoom);

    GdiHandle grid = dc.CreatePen(PS_DOT, 1, printFlag == 1 ? kPaperGridColor : kFrameColor);
    GdiHandle previous = dc.SelectObject(grid);
    dc.SetTextColor(kFrameColor);
    DrawLevelGrid(view, dc, rect);
    if (view.params.logFreqAxis == 1)
        DrawLogGrid(dc, rect, f0, f1);
    else
        DrawLinearGrid(dc, rect, f0, f1);
    dc.SelectObject(previous);
    dc.DeleteObject(grid);

    DrawFrameBorder(dc, rect, f0, f1);
    DrawLimitLines(view, rect, dc, printFlag);
    // The reference scans lie under the measurement, which they are compared with.
    DrawReferenceTraces(view, rect, dc);
    DrawTraces(view, rect, dc, printFlag);
    DrawReferenceLegend(view, rect, dc);
}
