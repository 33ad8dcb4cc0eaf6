#pragma once

#include "record/DataStore.h"

inline constexpr int kQpLine = 0;
inline constexpr int kAvLine = 1;

// The level of the selected limit standard at frequency `f` (MHz): line 1 asks the
// average line, any other value the quasi-peak line. 0 means no limit there. Flat
// segments answer the table's level unchanged; sloped ones are interpolated linearly
// in the logarithm of the frequency, as the standards define their slopes, in double
// precision.
//
// The table holds the quasi-peak line from index 0 and, where the standard has one,
// the average line after it, starting where the frequency falls back. A point whose
// frequency equals its predecessor's begins a sloped segment; the last point of a
// line holds only at its own frequency. A quasi-peak search does not stop at the end
// of its line but walks on into the average line.
double LookupLimit(const LimitTable& table, float f, int line);

// The level at `f` on a slope from `level0` at `f0` to `level1` at `f1`: linear in log f
// where the three frequencies are above 0, else linear in f.
double SlopeLevel(double f0, double level0, double f1, double level1, double f);
