#include "corrections/LimitLookup.h"

#include <algorithm>
#include <cmath>
#include <limits>

double SlopeLevel(double f0, double level0, double f1, double level1, double f) {
    // The standards write their slopes as straight lines over log f. Frequencies that are
    // no logarithm's (a table of its own with 0 or less in it) keep the straight line in f.
    const double t =
        f0 > 0 && f > 0 && f1 > f0 ? std::log(f / f0) / std::log(f1 / f0) : (f - f0) / (f1 - f0);
    return level0 + t * (level1 - level0);
}

namespace {

// Where the lookup finds the answer for a frequency: no limit, the level of point `i`
// (a flat segment, or the last point of a line), or the slope that point `i` ends.
struct Located {
    enum Kind { None, Level, Slope } kind = None;
    int i = 0;
};

int LineStart(const float* F, int line) {
    if (line != kAvLine)
        return 0;
    for (int i = 0; i < kTablePoints; ++i)
        if (F[i + 1] < F[i] && F[i + 1] > 0.0f)
            return i + 1;
    // A standard without an average line answers average questions from its QP line.
    return 0;
}

// Every comparison here is of `f` with a frequency of the table, so between two of the
// table's frequencies (and at each of them) the answer is found in the same place.
Located Locate(const LimitTable& table, float f, int line) {
    const float* F = table.limitFreq; // F[100] is always 0
    if (F[0] == 0.0f)
        return {};
    const int c = LineStart(F, line);
    for (int i = c; i < kTablePoints; ++i) {
        if (f < F[i + 1] && F[i + 1] > 0.0f) {
            if (i == c)
                return F[c] <= f ? Located{Located::Level, c} : Located{};
            if (F[i] > F[i - 1])
                return {Located::Level, i};
            if (F[i] == F[i - 1])
                return {Located::Slope, i};
            // The first point of the average line, met by a search that began before it.
            continue;
        }
        if (F[i + 1] < F[i] && f == F[i])
            return {Located::Level, i};
    }
    return {};
}

double LevelAt(const LimitTable& table, const Located& at, float f) {
    const float* F = table.limitFreq;
    const float* L = table.limitLevel;
    switch (at.kind) {
    case Located::Level:
        return L[at.i];
    case Located::Slope:
        return SlopeLevel(F[at.i - 1], L[at.i - 1], F[at.i + 1], L[at.i], f);
    case Located::None:
        break;
    }
    return 0.0;
}

} // namespace

double LookupLimit(const LimitTable& table, float f, int line) {
    return LevelAt(table, Locate(table, f, line), f);
}

LimitLineSpan LineSpan(const LimitTable& table, int line) {
    const float* F = table.limitFreq;
    LimitLineSpan span;
    if (F[0] == 0.0f)
        return span;
    const int c = LineStart(F, line);
    span.first = F[c];
    span.last = F[c];
    // A quasi-peak search walks on into the average line: its last frequency is the
    // table's last.
    for (int i = c; i < kTablePoints && F[i] != 0.0f; ++i)
        span.last = std::max(span.last, F[i]);
    span.any = true;
    return span;
}

LimitWalk::LimitWalk(const LimitTable& table, int line) : table_(table), line_(line) {
    for (int i = 0; i < kTablePoints && table.limitFreq[i] != 0.0f; ++i) {
        const float f = table.limitFreq[i];
        if (std::isnan(f)) {
            ordered_ = false;
            return;
        }
        edges_.push_back(f);
    }
    std::sort(edges_.begin(), edges_.end());
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
}

void LimitWalk::MoveTo(float f) {
    // The place of f among the table's frequencies: how many lie at or below it, and
    // whether it is one of them. Rising frequencies move it on a step at a time.
    std::size_t above = place_;
    if (above > 0 && f < edges_[above - 1])
        above = std::upper_bound(edges_.begin(), edges_.end(), f) - edges_.begin();
    while (above < edges_.size() && edges_[above] <= f)
        ++above;
    const bool onEdge = above > 0 && edges_[above - 1] == f;
    const std::size_t region = 2 * above + (onEdge ? 1 : 0);
    if (!located_ || region != region_) {
        located_ = true;
        region_ = region;
        place_ = above;
        const Located at = Locate(table_, f, line_);
        kind_ = at.kind;
        point_ = at.i;
    }
}

double LimitWalk::At(float f) {
    if (!ordered_ || std::isnan(f))
        return LookupLimit(table_, f, line_);
    MoveTo(f);
    return LevelAt(table_, Located{static_cast<Located::Kind>(kind_), point_}, f);
}

LimitStretch LimitWalk::StretchAt(float f) {
    LimitStretch s;
    if (!ordered_ || std::isnan(f)) {
        s.kind = LimitStretch::Unsorted;
        s.single = true;
        return s;
    }
    MoveTo(f);
    s.single = region_ % 2 == 1;
    s.below = place_ < edges_.size() ? edges_[place_] : std::numeric_limits<float>::infinity();
    const float* F = table_.limitFreq;
    const float* L = table_.limitLevel;
    switch (static_cast<Located::Kind>(kind_)) {
    case Located::Level:
        s.kind = LimitStretch::Level;
        s.level = L[point_];
        break;
    case Located::Slope:
        s.kind = LimitStretch::Slope;
        s.f0 = F[point_ - 1];
        s.level0 = L[point_ - 1];
        s.f1 = F[point_ + 1];
        s.level1 = L[point_];
        break;
    case Located::None:
        break;
    }
    return s;
}

std::optional<double> LargestLimitDifference(const LimitTable& a, const LimitTable& b) {
    // Both limits are straight over log f between their points, so the largest
    // difference lies at the ends of the stretches between the points of both: each is
    // probed just inside its ends and at its middle.
    std::vector<double> edges;
    for (const LimitTable* t : {&a, &b})
        for (int i = 0; i < kTablePoints && t->limitFreq[i] != 0.0f; ++i)
            if (t->limitFreq[i] > 0.0f && std::isfinite(t->limitFreq[i]))
                edges.push_back(t->limitFreq[i]);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    constexpr double kInside = 1e-6;
    std::optional<double> largest;
    for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
        const double low = edges[k], high = edges[k + 1];
        if (high <= low * (1 + 4 * kInside))
            continue;
        for (const double f : {low * (1 + kInside), std::sqrt(low * high), high * (1 - kInside)}) {
            for (int line : {kQpLine, kAvLine}) {
                const float at = static_cast<float>(f);
                const double la = LookupLimit(a, at, line), lb = LookupLimit(b, at, line);
                if (!(la > 0) || !(lb > 0) || !std::isfinite(la) || !std::isfinite(lb))
                    continue;
                largest = std::max(largest.value_or(0.0), std::abs(la - lb));
            }
        }
    }
    return largest;
}
