#include "graph/PlotScales.h"

#include <cmath>
#include <tuple>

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

FreqMapper::FreqMapper(const MeasurementParams& p, const ZoomState& zoom, const Rect& rect)
    : log_(p.logFreqAxis == 1), width_(rect.Width()) {
    std::tie(f0_, f1_) = FreqRange(p, zoom);
    denominator_ = log_ ? std::log10(f1_ / f0_) : f1_ - f0_;
    valid_ = f1_ > f0_ && std::isfinite(f0_) && std::isfinite(f1_) && (!log_ || f0_ > 0) &&
             width_ > 0 && std::isfinite(denominator_) && denominator_ > 0;
}

std::int32_t FreqMapper::X(float f) const {
    if (std::isnan(f))
        return -kOffsetLimit;
    double ratio;
    if (log_) {
        if (!(f > 0) || !(f0_ > 0) || !(f1_ > 0))
            return -kOffsetLimit;
        ratio = std::log10(f / f0_) / denominator_;
    } else {
        ratio = (f - f0_) / denominator_;
    }
    return TruncOffset(ratio * width_);
}

std::optional<double> FreqMapper::BelowColumn(std::int32_t x) const {
    if (!valid_)
        return std::nullopt;
    // The exact boundary, less a margin far wider than the rounding of either way of
    // computing it. Offsets truncate toward zero, so column 0 reaches one column width
    // to both sides of f0, and a column left of it ends at its own offset.
    const double share = (x >= 1 ? x : x - 1) / width_;
    const double boundary =
        log_ ? f0_ * std::pow(10.0, share * denominator_) : f0_ + share * denominator_;
    const double margin = 1e-9 * (std::fabs(boundary) + std::fabs(f0_) + std::fabs(f1_));
    if (!std::isfinite(boundary))
        return std::nullopt;
    return boundary - margin;
}

std::int32_t FreqToX(const MeasurementParams& p, const ZoomState& zoom, float f, const Rect& rect) {
    return FreqMapper(p, zoom, rect).X(f);
}

std::optional<double> XToFreq(const MeasurementParams& p, const ZoomState& zoom, double x,
                              const Rect& rect) {
    const auto [f0, f1] = FreqRange(p, zoom);
    const double w = rect.Width();
    const bool log = p.logFreqAxis == 1;
    if (!(f1 > f0) || !std::isfinite(f0) || !std::isfinite(f1) || (log && !(f0 > 0)) || !(w > 0) ||
        !std::isfinite(x))
        return std::nullopt;
    const double share = x / w;
    const double f =
        log ? f0 * std::pow(10.0, share * std::log10(f1 / f0)) : f0 + share * (f1 - f0);
    if (!std::isfinite(f))
        return std::nullopt;
    return f;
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
