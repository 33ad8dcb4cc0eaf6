#include "record/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

// The order of floats as an unsigned key: negative below positive, -0 equal to +0.
std::uint32_t OrderKey(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    if (u == 0x80000000u)
        u = 0; // -0 is the same frequency as +0
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Sorts by frequency keeping arrival order among equal frequencies: a radix sort in
// two passes of 16 bits, linear in the number of points.
void StableSortByFreq(std::vector<SpectrumTrace::Point>& points) {
    if (points.size() < 4096) {
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& a, const auto& b) { return a.freq < b.freq; });
        return;
    }
    std::vector<SpectrumTrace::Point> buffer(points.size());
    std::vector<std::uint32_t> counts(1u << 16);
    for (int shift : {0, 16}) {
        std::fill(counts.begin(), counts.end(), 0u);
        for (const auto& p : points)
            ++counts[(OrderKey(p.freq) >> shift) & 0xFFFFu];
        std::uint32_t sum = 0;
        for (std::uint32_t& c : counts) {
            std::uint32_t n = c;
            c = sum;
            sum += n;
        }
        for (const auto& p : points)
            buffer[counts[(OrderKey(p.freq) >> shift) & 0xFFFFu]++] = p;
        points.swap(buffer);
    }
}

} // namespace

void SpectrumTrace::Normalize() const {
    if (pending_.empty())
        return;
    StableSortByFreq(pending_);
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
