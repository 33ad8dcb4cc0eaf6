#pragma once

#include <cstddef>
#include <optional>
#include <vector>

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

// The largest difference between two tables' limits where both have one, over both
// lines; nothing where they never both have one. The values on the very frequency of a
// step are left aside: a step set one float apart is the same step.
std::optional<double> LargestLimitDifference(const LimitTable& a, const LimitTable& b);

// Where a line of the table may answer: from its first point's frequency to the last
// frequency the lookup can reach on it. Nothing for an empty table.
struct LimitLineSpan {
    bool any = false;
    float first = 0.0f;
    float last = 0.0f;
};
LimitLineSpan LineSpan(const LimitTable& table, int line);

// LookupLimit over many frequencies, as a trace's points in order ask it: the same
// answers, each found in constant time while the frequencies rise (any order is
// answered right, only slower). The table must outlive the walk and stay as it is.
// A stretch of frequencies where the lookup of a line answers in one way: a level that
// holds all through it, one slope, or no limit.
struct LimitStretch {
    enum Kind {
        None,
        Level,
        Slope,
        Unsorted, // a table whose frequencies cannot be sorted: ask LimitWalk::At
    };
    Kind kind = None;
    double level = 0;                              // a Level's
    double f0 = 0, level0 = 0, f1 = 0, level1 = 0; // a Slope's, as SlopeLevel takes them
    // The stretch is the one frequency asked (a frequency of the table), or it holds
    // every frequency from the one asked up to `below` (not included).
    bool single = false;
    float below = 0.0f;
    // The limit at `f` of the stretch, exactly as LookupLimit answers it.
    double At(float f) const {
        return kind == Slope ? SlopeLevel(f0, level0, f1, level1, f) : level;
    }
};

class LimitWalk final {
  public:
    LimitWalk(const LimitTable& table, int line);
    double At(float f);
    // The stretch that holds `f`, from `f` on.
    LimitStretch StretchAt(float f);

  private:
    const LimitTable& table_;
    int line_;
    std::vector<float> edges_; // the table's frequencies, sorted, each once
    bool ordered_ = true;      // false for a table whose frequencies cannot be sorted
    // The region of the last frequency asked (between two edges, or on one) and where
    // the lookup answers in it.
    bool located_ = false;
    std::size_t region_ = 0;
    std::size_t place_ = 0;
    int kind_ = 0;
    int point_ = 0;

    // Moves to the region of `f`: the edges at or below it, and whether it is one.
    void MoveTo(float f);
};
