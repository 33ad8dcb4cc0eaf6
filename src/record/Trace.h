#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// A measured trace: levels by frequency (MHz), ordered by ascending frequency, one
// level per distinct frequency. Setting a level at a frequency already present keeps
// the point and replaces its level.
//
// Points are kept in one sorted array of 8 bytes a point. Files carry their points in
// ascending order, and those are appended at once. A point that arrives out of order
// is parked and merged in, in one sort, before the trace is next read, so a file in
// any order costs n log n and never more.
class SpectrumTrace final {
public:
    struct Point {
        float freq;
        float level;
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Sets the level at `freq`. A frequency that is not a number has no place on any
    // axis and is not stored.
    void Set(float freq, float level);

    // The level at exactly `freq`, if the trace has that frequency.
    std::optional<float> Find(float freq) const;
    // Index of exactly `freq`, or npos.
    std::size_t IndexOf(float freq) const;
    // Index of the first point whose frequency is not below `freq` (Size() if none).
    std::size_t LowerBound(float freq) const;

    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    const Point& operator[](std::size_t i) const { return Points()[i]; }
    // All points in ascending frequency, valid until the trace is next changed.
    std::span<const Point> Points() const;

    void Clear();
    // Bytes held for the points, for memory accounting.
    std::size_t CapacityBytes() const;

private:
    void Normalize() const;

    mutable std::vector<Point> points_;  // sorted, distinct frequencies
    mutable std::vector<Point> pending_; // out-of-order points in arrival order
};
