#include "graph/MarkerSearch.h"

#include <algorithm>
#include <cmath>

namespace {

double AxisPosition(double f, bool logarithmic) {
    if (!logarithmic)
        return f;
    return f > 0 ? std::log10(f) : -HUGE_VAL;
}

} // namespace

std::optional<std::size_t> HighestPointIn(std::span<const SpectrumTrace::Point> points, double f0,
                                          double f1) {
    auto first =
        std::lower_bound(points.begin(), points.end(), f0,
                         [](const SpectrumTrace::Point& p, double f) { return p.freq < f; });
    std::optional<std::size_t> best;
    for (auto it = first; it != points.end() && it->freq <= f1; ++it) {
        if (!std::isfinite(it->level))
            continue;
        const std::size_t i = static_cast<std::size_t>(it - points.begin());
        if (!best || it->level > points[*best].level)
            best = i;
    }
    return best;
}

std::optional<std::size_t> NearestPoint(std::span<const SpectrumTrace::Point> points, double freq,
                                        bool logarithmic) {
    if (points.empty() || std::isnan(freq))
        return std::nullopt;
    auto above =
        std::lower_bound(points.begin(), points.end(), freq,
                         [](const SpectrumTrace::Point& p, double f) { return p.freq < f; });
    if (above == points.begin())
        return 0;
    const std::size_t upper = static_cast<std::size_t>(above - points.begin());
    if (above == points.end())
        return upper - 1;
    const double at = AxisPosition(freq, logarithmic);
    const double below = at - AxisPosition(points[upper - 1].freq, logarithmic);
    const double over = AxisPosition(points[upper].freq, logarithmic) - at;
    // On a logarithmic axis a point at 0 or below is infinitely far: the other wins.
    return over < below ? upper : upper - 1;
}

std::optional<std::size_t> NextPeak(std::span<const SpectrumTrace::Point> points,
                                    std::span<const std::size_t> peaks, float freq, bool right) {
    if (right) {
        auto it = std::upper_bound(peaks.begin(), peaks.end(), freq,
                                   [&](float f, std::size_t i) { return f < points[i].freq; });
        if (it == peaks.end())
            return std::nullopt;
        return *it;
    }
    auto it = std::lower_bound(peaks.begin(), peaks.end(), freq,
                               [&](std::size_t i, float f) { return points[i].freq < f; });
    if (it == peaks.begin())
        return std::nullopt;
    return *(it - 1);
}
