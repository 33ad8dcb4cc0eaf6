#include "graph/TraceIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "record/DataStore.h"

namespace {

float Higher(float a, float b) {
    return a < b ? b : a;
}

// The first index in (lo, hi] for which `below` fails, where it holds at lo and fails at
// hi (or hi is past the end): halving the span between them.
template <typename Below> std::size_t Halve(std::size_t lo, std::size_t hi, const Below& below) {
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (below(mid) ? lo : hi) = mid;
    }
    return hi;
}

} // namespace

TraceIndex::TraceIndex(std::span<const Point> points) : points_(points) {
    const std::size_t n = points.size();
    std::vector<float> blocks((n + kBlock - 1) / kBlock);
    blockFreqs_.resize(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        blockFreqs_[b] = points[b * kBlock].freq;
        const std::size_t end = std::min(n, (b + 1) * kBlock);
        float best = -std::numeric_limits<float>::infinity();
        for (std::size_t i = b * kBlock; i < end; ++i) {
            const float level = points[i].level;
            if (std::isnan(level))
                nanLevels_.push_back(i);
            best = Higher(best, level);
        }
        blocks[b] = best;
    }
    maxima_.push_back(std::move(blocks));
    while (maxima_.back().size() > 1) {
        const std::vector<float>& below = maxima_.back();
        std::vector<float> above((below.size() + 1) / 2);
        for (std::size_t j = 0; j < above.size(); ++j)
            above[j] =
                2 * j + 1 < below.size() ? Higher(below[2 * j], below[2 * j + 1]) : below[2 * j];
        maxima_.push_back(std::move(above));
    }
}

std::size_t TraceIndex::FirstNotBelow(std::size_t from, double bound) const {
    const std::size_t n = points_.size();
    auto below = [&](std::size_t i) { return static_cast<double>(points_[i].freq) < bound; };
    if (from >= n || !below(from))
        return std::min(from, n);
    // The first block after the one of `from` that begins at or above the bound,
    // galloping outwards over the blocks' first frequencies, then halving back.
    const std::size_t blocks = blockFreqs_.size();
    auto blockBelow = [&](std::size_t b) { return static_cast<double>(blockFreqs_[b]) < bound; };
    std::size_t lo = from >> kBlockShift; // a block that begins below
    std::size_t step = 1;
    while (lo + step < blocks && blockBelow(lo + step)) {
        lo += step;
        step *= 2;
    }
    const std::size_t hi = Halve(lo, std::min(lo + step, blocks), blockBelow);
    // The answer lies in block hi - 1, after `from`, or is the first point of block hi.
    return Halve(std::max(from, (hi - 1) << kBlockShift), std::min(n, hi << kBlockShift), below);
}

std::size_t TraceIndex::FirstNanLevel(std::size_t from) const {
    const auto it = std::lower_bound(nanLevels_.begin(), nanLevels_.end(), from);
    return it == nanLevels_.end() ? points_.size() : *it;
}

float TraceIndex::MaxLevel(std::size_t a, std::size_t b) const {
    float best = -std::numeric_limits<float>::infinity();
    std::size_t first = (a + kBlock - 1) >> kBlockShift; // whole blocks [first, last)
    std::size_t last = b >> kBlockShift;
    if (first >= last) {
        for (std::size_t i = a; i < b; ++i)
            best = Higher(best, points_[i].level);
        return best;
    }
    for (std::size_t i = a; i < (first << kBlockShift); ++i)
        best = Higher(best, points_[i].level);
    for (std::size_t i = last << kBlockShift; i < b; ++i)
        best = Higher(best, points_[i].level);
    for (std::size_t k = 0; first < last; ++k, first >>= 1, last >>= 1) {
        if (first & 1)
            best = Higher(best, maxima_[k][first++]);
        if (last & 1)
            best = Higher(best, maxima_[k][--last]);
    }
    return best;
}

const TraceIndex* TraceIndexes::For(Entry& entry, const SpectrumTrace& trace) {
    // Reading the points first settles any points that wait to be sorted in, which is
    // itself a change of the trace.
    const std::span<const SpectrumTrace::Point> points = trace.Points();
    if (entry.trace != &trace || entry.generation != trace.Generation()) {
        entry.index = TraceIndex(points);
        entry.trace = &trace;
        entry.generation = trace.Generation();
    }
    return &entry.index;
}

const TraceIndex* TraceIndexes::Scan(const DataStore& store) const {
    return For(scan_, store.scanTrace);
}

const TraceIndex* TraceIndexes::Average(const DataStore& store) const {
    return For(average_, store.avTrace);
}

const TraceIndex* TraceIndexes::Reference(std::size_t i, bool average,
                                          const SpectrumTrace& trace) const {
    if (i >= kMaxReferenceScans)
        return nullptr;
    return For(references_[i][average ? 1 : 0], trace);
}
