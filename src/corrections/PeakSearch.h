#pragma once

#include <optional>
#include <span>
#include <vector>

#include "record/DataStore.h"

// Final tests from a scan: the critical frequencies of a trace, the highest against
// the limit first, for a scan that came without final-test points.
struct PeakSearchSettings {
    int count = 6;   // peaks a list takes at most, 1 to 100
    int spacing = 10; // two peaks lie at least this many scan points apart
    // Only peaks at most this many dB below their limit; none: any peak, also one
    // where no limit applies.
    std::optional<double> within = 20.0;
};

// The peaks of `points` (ascending frequency) against limit line `line`, in ascending
// frequency. A peak is a point, or the first point of a run of equal levels, above
// the levels either side of it (at the ends, above its one neighbour). Peaks are taken
// by their level less the limit, the highest first and of two alike the lower
// frequency, each at least `spacing` points from those taken before; a peak where no
// limit applies comes only when `within` is empty, after all that have one, by level.
std::vector<SpectrumTrace::Point> SearchPeaks(std::span<const SpectrumTrace::Point> points,
                                              const LimitTable& limits, int line,
                                              const PeakSearchSettings& settings);

// Fills the quasi-peak list from the main trace and the average list from the average
// trace with their peaks; the lists hold nothing else afterwards.
void FillFinalTestsFromPeaks(DataStore& store, const PeakSearchSettings& settings);
