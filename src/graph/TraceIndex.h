#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "record/ReferenceScans.h"
#include "record/Trace.h"

struct DataStore;

// What lets the walk of a trace on the graph pass over the points it need not look at
// one by one, so that a repaint costs about (plot width) x log(points) whatever the
// size of the trace: the highest level of every block of 32 points and of every run of
// blocks by powers of two, and where the levels that are not numbers are. Built once
// per change of the points; it refers to them and is valid while they are unchanged.
class TraceIndex final {
  public:
    using Point = SpectrumTrace::Point;

    TraceIndex() = default;
    explicit TraceIndex(std::span<const Point> points);

    std::span<const Point> Points() const { return points_; }

    // The first index from `from` on whose frequency is not below `bound` (the number
    // of points if none), searched outwards from `from`, where the answer usually is.
    std::size_t FirstNotBelow(std::size_t from, double bound) const;

    // The first index from `from` on whose level is not a number (the number of points
    // if none).
    std::size_t FirstNanLevel(std::size_t from) const;

    // The highest level of the points [a, b), a < b, none of which may be a NaN.
    float MaxLevel(std::size_t a, std::size_t b) const;

  private:
    static constexpr std::size_t kBlockShift = 5;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockShift;

    std::span<const Point> points_;
    // The frequency of the first point of every block: a search runs over these, which
    // stay in the cache, before it reads the points of one block.
    std::vector<float> blockFreqs_;
    // maxima_[k][j]: the highest level of blocks j·2^k up to (j+1)·2^k.
    std::vector<std::vector<float>> maxima_;
    std::vector<std::size_t> nanLevels_; // ascending
};

// The indexes of the two traces of a store and of the reference scans' traces, each
// made again when its trace has changed (or another took its place) since it was made.
class TraceIndexes final {
  public:
    const TraceIndex* Scan(const DataStore& store) const;
    const TraceIndex* Average(const DataStore& store) const;
    // Reference `i`'s main trace (`average` false) or its average trace.
    const TraceIndex* Reference(std::size_t i, bool average, const SpectrumTrace& trace) const;

  private:
    struct Entry {
        const SpectrumTrace* trace = nullptr;
        std::uint64_t generation = 0;
        TraceIndex index;
    };
    static const TraceIndex* For(Entry& entry, const SpectrumTrace& trace);

    mutable Entry scan_;
    mutable Entry average_;
    mutable Entry references_[kMaxReferenceScans][2];
};
