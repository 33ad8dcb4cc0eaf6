#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/Geometry.h"

struct MeasurementParams;

// Where frequencies and levels land in a plot rectangle: the same few computations
// for the screen, the report and the exported bitmap. Pure functions of the settings
// record and the view's zoom state; every pixel offset is relative to the rectangle's
// left or top edge and truncated toward zero. Nothing clamps to the plot: offsets
// outside [0, W] or [0, H] lie outside it and each caller decides what to do.
//
// Degenerate states never fail and stay within a safe range: every offset is limited
// to +-kOffsetLimit, far outside any plot, so that adding it to a rectangle edge cannot
// overflow; a computation that has no answer (0/0) gives offset 0.

// The zoom state of a view.
struct ZoomState {
    std::int32_t zoomed = 0;
    float zoomStartFreq = 0.0f;
    float zoomStopFreq = 0.0f;
};

inline constexpr std::int32_t kOffsetLimit = 1 << 24;

// The left end of the unzoomed axis: the first scan range start above 0, or 0.
double DisplayStartFreq(const MeasurementParams& p);
// The right end of the unzoomed axis: the last scan range stop above 0, or 0.
double DisplayStopFreq(const MeasurementParams& p);

// The frequencies (f0, f1) the axis shows now.
std::pair<double, double> FreqRange(const MeasurementParams& p, const ZoomState& zoom);

// The scan step of the first range with start <= f < stop; no value when no range
// holds f (and every comparison with the missing step is then false).
std::optional<double> ScanStepAt(const MeasurementParams& p, float f);

// The horizontal mapping of one axis state, for callers that map many frequencies at
// once; FreqToX is exactly this for one frequency.
class FreqMapper final {
  public:
    FreqMapper(const MeasurementParams& p, const ZoomState& zoom, const Rect& rect);
    std::int32_t X(float f) const;
    // A frequency just below the first one that maps to column `x` or beyond: every
    // frequency from one in an earlier column up to this one maps to that earlier
    // column. No value where the axis has no such boundary.
    std::optional<double> BelowColumn(std::int32_t x) const;

  private:
    bool log_;
    double f0_, f1_;
    double denominator_; // log10(f1 / f0) or f1 - f0
    double width_;
    bool valid_; // a rising, finite axis on which the columns have boundaries
};

// Horizontal offset of `f`: f0 maps to 0, f1 to W. On the logarithmic axis a
// frequency of 0 or below, or a range that starts at 0 or below, has no place and
// lies far left of the plot (-kOffsetLimit). With f1 equal to f0 everything below f0
// lies far left, above it far right, and f0 itself at 0. A frequency that is not a
// number lies far left.
std::int32_t FreqToX(const MeasurementParams& p, const ZoomState& zoom, float f, const Rect& rect);

// The frequency under horizontal offset `x` of the axis as it is shown (zoomed or not):
// the inverse of FreqToX, before its truncation. No value where the axis has no
// rising, finite range to map onto (on a logarithmic axis one that starts at 0 or
// below) or the rectangle no width.
std::optional<double> XToFreq(const MeasurementParams& p, const ZoomState& zoom, double x,
                              const Rect& rect);

// Vertical offset of a level, with the top and bottom of the level axis truncated to
// whole numbers: the top maps to 0, the bottom to H. When both truncate to the same
// number, levels above lie far above, below far below, and the level itself at the
// top; a level that is not a number lies at the top.
std::int32_t LevelToY(const MeasurementParams& p, float level, const Rect& rect);

// Vertical offset of level grid line i (0 at the top, each 10 level units lower),
// with the exact ends of the level axis, rounded to the nearest pixel.
std::int32_t LevelGridY(const MeasurementParams& p, int i, const Rect& rect);

// Truncates toward zero within +-kOffsetLimit; 0 for a value that is not a number.
std::int32_t TruncOffset(double value);
