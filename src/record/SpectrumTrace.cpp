#include "record/SpectrumTrace.h"

#include <algorithm>
#include <cmath>

void SpectrumTrace::Set(float freq, float level) {
    if (std::isnan(freq))
        return;
    if (pending_.empty()) {
        if (points_.empty() || points_.back().freq < freq) {
            points_.push_back({freq, level});
            return;
        }
        if (points_.back().freq == freq) {
            points_.back().level = level;
            return;
        }
    }
    // Once a point is parked, later ones are parked too, so that arrival order - and
    // with it "the last level written wins" - is kept for the merge.
    pending_.push_back({freq, level});
}

void SpectrumTrace::Normalize() const {
    if (pending_.empty())
        return;
    auto byFreq = [](const Point& a, const Point& b) { return a.freq < b.freq; };
    std::stable_sort(pending_.begin(), pending_.end(), byFreq);
    // Keep the last arrival of each frequency.
    std::size_t out = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (i + 1 < pending_.size() && pending_[i + 1].freq == pending_[i].freq)
            continue;
        pending_[out++] = pending_[i];
    }
    pending_.resize(out);

    if (points_.empty()) {
        points_.swap(pending_);
    } else {
        std::vector<Point> merged;
        merged.reserve(points_.size() + pending_.size());
        std::size_t a = 0, b = 0;
        while (a < points_.size() && b < pending_.size()) {
            if (points_[a].freq < pending_[b].freq) {
                merged.push_back(points_[a++]);
            } else if (pending_[b].freq < points_[a].freq) {
                merged.push_back(pending_[b++]);
            } else {
                merged.push_back(pending_[b++]); // the later write wins
                ++a;
            }
        }
        merged.insert(merged.end(), points_.begin() + static_cast<std::ptrdiff_t>(a), points_.end());
        merged.insert(merged.end(), pending_.begin() + static_cast<std::ptrdiff_t>(b), pending_.end());
        points_.swap(merged);
    }
    std::vector<Point>().swap(pending_);
}

std::span<const SpectrumTrace::Point> SpectrumTrace::Points() const {
    Normalize();
    return points_;
}

std::size_t SpectrumTrace::Size() const {
    Normalize();
    return points_.size();
}

std::size_t SpectrumTrace::LowerBound(float freq) const {
    auto pts = Points();
    auto it = std::lower_bound(pts.begin(), pts.end(), freq,
                               [](const Point& p, float f) { return p.freq < f; });
    return static_cast<std::size_t>(it - pts.begin());
}

std::size_t SpectrumTrace::IndexOf(float freq) const {
    std::size_t i = LowerBound(freq);
    return i < points_.size() && points_[i].freq == freq ? i : npos;
}

std::optional<float> SpectrumTrace::Find(float freq) const {
    std::size_t i = IndexOf(freq);
    if (i == npos)
        return std::nullopt;
    return points_[i].level;
}

void SpectrumTrace::Clear() {
    std::vector<Point>().swap(points_);
    std::vector<Point>().swap(pending_);
}

std::size_t SpectrumTrace::CapacityBytes() const {
    return (points_.capacity() + pending_.capacity()) * sizeof(Point);
}
