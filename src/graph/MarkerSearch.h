#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "record/Trace.h"

// Where the measuring keys and the mouse put a marker: plain searches over a trace's
// points (ascending frequency), each giving the index of the point the marker goes to.

// The highest point with f0 <= frequency <= f1; of two alike the lower frequency.
// Levels that are no number are passed over. None when no point lies there.
std::optional<std::size_t> HighestPointIn(std::span<const SpectrumTrace::Point> points, double f0,
                                          double f1);

// The point nearest to `freq` as the axis draws them, in log f on a logarithmic axis
// (where a frequency of 0 or below lies beyond the left end); of two alike the lower
// frequency. None for no points.
std::optional<std::size_t> NearestPoint(std::span<const SpectrumTrace::Point> points, double freq,
                                        bool logarithmic);

// Of `peaks` (indexes into `points`, ascending), the first right of `freq` or the last
// left of it. None when there is none on that side.
std::optional<std::size_t> NextPeak(std::span<const SpectrumTrace::Point> points,
                                    std::span<const std::size_t> peaks, float freq, bool right);
