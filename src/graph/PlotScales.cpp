#include "graph/PlotScales.h"

#include <cmath>

#include "record/MeasurementParams.h"

std::int32_t TruncOffset(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= kOffsetLimit)
        return kOffsetLimit;
    if (value <= -kOffsetLimit)
        return -kOffsetLimit;
    return static_cast<std::int32_t>(value); // truncates toward zero
}

double DisplayStartFreq(const MeasurementParams& p) {
    if (p.startFreq > 0)
        return p.startFreq;
    for (int k = 0; k < 4; ++k)
        if (p.rangeStart[k] > 0)
            return p.rangeStart[k];
    return 0.0;
}

double DisplayStopFreq(const MeasurementParams& p) {
    for (int k = 3; k >= 0; --k)
        if (p.rangeStop[k] > 0)
            return p.rangeStop[k];
    if (p.stopFreq > 0)
        return p.stopFreq;
    return 0.0;
}

std::pair<double, double> FreqRange(const MeasurementParams& p, const ZoomState& zoom) {
    if (zoom.zoomed != 0)
        return {zoom.zoomStartFreq, zoom.zoomStopFreq};
    return {static_cast<float>(DisplayStartFreq(p)), DisplayStopFreq(p)};
}

std::optional<double> ScanStepAt(const MeasurementParams& p, float f) {
    if (p.startFreq <= f && f < p.stopFreq)
        return double(p.freqStep); // a copy: no reference into the packed record
    for (int k = 0; k < 4; ++k)
        if (p.rangeStart[k] <= f && f < p.rangeStop[k])
            return double(p.rangeStep[k]);
    return std::nullopt;
}

std::int32_t FreqToX(const MeasurementParams& p, const ZoomState& zoom, float f, const Rect& rect) {
    if (std::isnan(f))
        return -kOffsetLimit;
    auto [f0, f1] = FreqRange(p, zoom);
    const double w = rect.Width();
    double ratio;
    if (p.logFreqAxis == 1) {
        if (!(f > 0) || !(f0 > 0) || !(f1 > 0))
            return -kOffsetLimit;
        ratio = std::log10(f / f0) / std::log10(f1 / f0);
    } else {
        ratio = (f - f0) / (f1 - f0);
    }
    return TruncOffset(ratio * w);
}

std::int32_t LevelToY(const MeasurementParams& p, float level, const Rect& rect) {
    const double top = std::trunc(p.levelTop);
    const double bottom = std::trunc(p.levelBottom);
    const double h = rect.Height();
    return TruncOffset((1.0 - (level - bottom) / (top - bottom)) * h);
}

std::int32_t LevelGridY(const MeasurementParams& p, int i, const Rect& rect) {
    const double h = rect.Height();
    return TruncOffset(h * i * 10 / (p.levelTop - p.levelBottom) + 0.5);
}
