/*
 * Works out new axis ranges from what the user does or from the data itself. ComputeZoom turns a
 * dragged rectangle into a frequency and level range and returns it with the previous levels,
 * leaving the settings record untouched. ApplyLevelCommand, in contrast, moves one end of the
 * level axis directly in the record. FitLevelRange derives a level range from the measured points.
 * The functions share no state, and levels move in steps of 10 throughout.
 */
#include "graph/Zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "graph/PlotScales.h"
#include "record/MeasurementParams.h"
#include "record/Trace.h"

namespace {

// Truncation toward zero of a step count; a degenerate plot (no height) counts none.
std::int64_t TruncSteps(double v) {
    // NaN has to be caught first: std::clamp would pass it through, and converting it to an
    // integer is undefined. The clamp keeps other values, infinities included, within what the
    // integer can hold.
    if (std::isnan(v))
        return 0;
    return static_cast<std::int64_t>(std::clamp(v, -1e12, 1e12));
}

} // namespace

ZoomResult ComputeZoom(const MeasurementParams& params, const Rect& plotRect, Point dragStart,
                       Point release) {
    ZoomResult z;
    const int l = plotRect.left, tp = plotRect.top, r = plotRect.right, bp = plotRect.bottom;
    const double w = r - l, h = bp - tp;
    // The upper bound is at least the lower one, as std::clamp requires; an inverted rectangle
    // collapses to its left or top edge.
    z.dragStart = Point{std::clamp(dragStart.x, l, std::max(l, r)),
                        std::clamp(dragStart.y, tp, std::max(tp, bp))};
    const Point end{std::clamp(release.x, l, std::max(l, r)),
                    std::clamp(release.y, tp, std::max(tp, bp))};

    // The drag is measured against the unzoomed frequency axis, not against a zoom already in
    // force.
    const double s0 = static_cast<float>(DisplayStartFreq(params));
    const double s1 = DisplayStopFreq(params);
    const double share0 = (z.dragStart.x - l) / w;
    const double share1 = (end.x - l) / w;
    if (params.logFreqAxis == 1) {
        // Equal distances are equal ratios here: on an axis from 1 to 100 `decades` is 2, so a
        // drag end at half the width gives 1 * 10^(0.5 * 2) = 10.
        const double decades = std::log10(s1 / s0);
        z.zoomStartFreq = static_cast<float>(s0 * std::pow(10.0, share0 * decades));
        z.zoomStopFreq = static_cast<float>(s0 * std::pow(10.0, share1 * decades));
    } else {
        z.zoomStartFreq = static_cast<float>(s0 + (z.dragStart.x - l) * (s1 - s0) / w);
        z.zoomStopFreq = static_cast<float>(s0 + (end.x - l) * (s1 - s0) / w);
    }
    if (z.zoomStartFreq > z.zoomStopFreq)
        std::swap(z.zoomStartFreq, z.zoomStopFreq); // a right-to-left drag

    const double d = params.levelTop - params.levelBottom;
    // Whole steps of 10 levels from the top down to each drag end. With levels 80 to 0 over 400
    // pixels, a drag from 60 down to 210 gives 1.2 and 4.2, truncated to 1 and 4. The top becomes
    // 70 and the bottom 80 - 50 = 30; the extra step there takes in the whole division where the
    // drag ended.
    const std::int64_t a = TruncSteps((z.dragStart.y - tp) * d / h * 0.1);
    const std::int64_t b = TruncSteps((end.y - tp) * d / h * 0.1);
    z.savedLevelTop = static_cast<float>(params.levelTop);
    z.savedLevelBottom = static_cast<float>(params.levelBottom);
    z.levelTop = z.savedLevelTop - 10.0 * static_cast<double>(a);
    z.levelBottom = z.savedLevelTop - 10.0 * static_cast<double>(1 + b);
    if (z.levelTop < z.levelBottom)
        std::swap(z.levelTop, z.levelBottom);
    return z;
}

// The top can be raised from 110 to 120 but no further, and the bottom lowered from -10 to -20.
// Moves that narrow the axis need a span above 10, so the top stays above the bottom.
void ApplyLevelCommand(MeasurementParams& p, LevelCommand command) {
    switch (command) {
    case LevelCommand::TopUp:
        if (p.levelTop <= 110)
            p.levelTop = p.levelTop + 10;
        break;
    case LevelCommand::TopDown:
        if (p.levelBottom + 10 < p.levelTop)
            p.levelTop = p.levelTop - 10;
        break;
    case LevelCommand::BottomUp:
        if (p.levelBottom + 10 < p.levelTop)
            p.levelBottom = p.levelBottom + 10;
        break;
    case LevelCommand::BottomDown:
        if (p.levelBottom >= -10)
            p.levelBottom = p.levelBottom - 10;
        break;
    }
}

std::optional<LevelRange> FitLevelRange(std::span<const SpectrumTrace* const> traces, double f0,
                                        double f1) {
    bool any = false;
    float highest = 0, lowest = 0;
    for (const SpectrumTrace* trace : traces) {
        const std::span<const SpectrumTrace::Point> points = trace->Points();
        // The binary search needs points in ascending frequency. Both ends of the range count, and
        // an f0 above f1 selects nothing.
        auto it =
            std::lower_bound(points.begin(), points.end(), f0,
                             [](const SpectrumTrace::Point& p, double f) { return p.freq < f; });
        for (; it != points.end() && it->freq <= f1; ++it) {
            // One infinite or NaN level would otherwise spoil the extremes for all traces.
            if (!std::isfinite(it->level))
                continue;
            if (!any || it->level > highest)
                highest = it->level;
            if (!any || it->level < lowest)
                lowest = it->level;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    // + 0.0 turns a -0 (a top of 0 above levels just below it) into the 0 the labels show.
    LevelRange range{10.0 * std::ceil(highest / 10.0) + 0.0,
                     10.0 * std::floor(lowest / 10.0) + 0.0};
    // A flat trace on a step would leave no range to draw in.
    if (range.top - range.bottom < 10.0)
        range.top = range.bottom + 10.0;
    return range;
}
