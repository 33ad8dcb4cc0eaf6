#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// A measured trace: levels by frequency (MHz), ordered by ascending frequency, one
// level per distinct frequency. Setting a level at a frequency already present keeps
// the point and replaces its level.
//
// Points are kept in one array of 8 bytes a point: sorted distinct frequencies, then a
// tail of points parked in arrival order. Files carry their points in ascending order,
// and those are appended in place. The first point that arrives out of order starts the
// tail; the tail is merged in, in one sort, before the trace is next read, so a file in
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

    // Many points at once, written by the caller in place (from several threads, each
    // its own part): BeginAppend gives room for `count` points after the trace's own,
    // not yet written and not yet part of the trace; the caller writes the first `used`
    // of them, in the order they arrived, and EndAppend makes the trace exactly what Set
    // of each of them in turn would have made it (so a frequency that is not a number is
    // left out). `ascending` promises that each frequency
    // is above the one before it, which spares the check. Room that is reserved but
    // never written costs address space only. `replaced` points were given before
    // these, each of them replaced by one of these at its frequency (a caller that
    // put the points of the same frequency together itself).
    std::span<Point> BeginAppend(std::size_t count);
    void EndAppend(std::size_t used, bool ascending, std::size_t replaced = 0);
    // Sorts the parked points of `traces` in now, on up to `threads` threads, as any
    // read of a trace would on one: a reader of many points out of order calls it while
    // its threads are at hand.
    static void MergeParked(std::span<const SpectrumTrace* const> traces, unsigned threads);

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
    // How many of the points given since the trace was last emptied replaced the level
    // of a point at the same frequency, and so are not points of their own: in single
    // precision two frequencies of a file may be one.
    std::size_t Replaced() const;
    // Adds `offset` to every level (a change of unit).
    void AddToLevels(float offset);
    // Sets every level to `change(point)` (a float), called once a point in ascending
    // frequency, so that a correction that varies with frequency can walk its own table
    // beside the points. Frequencies stay as they are.
    template <typename Change> void ChangeLevels(Change&& change);
    // Bytes held for the points, for memory accounting.
    std::size_t CapacityBytes() const;

    // Takes a value no trace had before whenever the points change (or move within the
    // trace's memory), so that what is built from them knows when to build again.
    std::uint64_t Generation() const;

  private:
    // Leaves new elements unwritten, so that room made for points is not touched (and
    // so not made resident) before they are written.
    template <typename T> struct Unwritten : std::allocator<T> {
        using value_type = T;
        template <typename U> struct rebind { using other = Unwritten<U>; };
        Unwritten() = default;
        template <typename U> Unwritten(const Unwritten<U>&) {}
        template <typename U, typename... Args> void construct(U* p, Args&&... args) {
            if constexpr (sizeof...(Args) > 0)
                ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
            else
                ::new (static_cast<void*>(p)) U;
        }
        // Room for many points begins on the border of a large page (2 MiB), so that
        // its first pages can be large ones too: from a size that the C library maps
        // on its own anyway (smaller rooms it may keep for use again when freed, which
        // an alignment would prevent).
        static constexpr std::size_t kAlignedFrom = (std::size_t{64} << 20) / sizeof(T);
        static constexpr std::align_val_t kAlignment{std::size_t{2} << 20};
        T* allocate(std::size_t n) {
            if (n < kAlignedFrom)
                return std::allocator<T>::allocate(n);
            if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
                throw std::bad_array_new_length();
            return static_cast<T*>(::operator new(n * sizeof(T), kAlignment));
        }
        void deallocate(T* p, std::size_t n) {
            if (n < kAlignedFrom)
                std::allocator<T>::deallocate(p, n);
            else
                ::operator delete(p, kAlignment);
        }
    };

    void Normalize() const;
    // The parked points, sorted and each frequency's last, are `kept` points at the
    // start of the parked room: merges them with the sorted ones.
    void MergeSorted(std::size_t kept) const;
    void Changed() const { changed_ = true; }

    mutable std::vector<Point, Unwritten<Point>> points_;
    mutable std::size_t sorted_ = 0; // points_[0, sorted_) are sorted and distinct
    std::size_t appendFrom_ = 0;     // where the room of BeginAppend begins
    mutable std::uint64_t generation_ = 0;
    std::size_t given_ = 0;        // points given by Set and EndAppend since the last Clear
    mutable bool changed_ = false; // since generation_ was taken
};

template <typename Change> void SpectrumTrace::ChangeLevels(Change&& change) {
    Normalize();
    // Told before the first level changes: a change that stops half-way (a callback that
    // throws) has still changed the trace.
    Changed();
    for (std::size_t i = 0; i < sorted_; ++i)
        points_[i].level = change(std::as_const(points_[i]));
}

// Asks for large pages in a room ahead of its writing (a hint to the system, which sets
// up a page of 2 MiB in one step instead of 512 of 4 KiB each): each call tells up to
// where the room is written, or being written, and up to where it is expected to be
// written, every byte of it; the large pages wholly between them that no call asked for
// yet are asked for. A large page costs all of its memory once any of it is written, so
// only the pages the points are expected to fill are asked for, never the one they end in.
class LargePagesAhead final {
  public:
    // The memory asked for, from the first byte to the end (both zero for none).
    std::pair<std::uintptr_t, std::uintptr_t> Ask(const void* written, const void* expected);

  private:
    std::uintptr_t asked_ = 0; // up to where the pages were asked for
};

// Points in order of frequency, in runs side by side in a room (each run at its place,
// the first at the start of the room, gaps between them allowed), some frequencies
// given more than once: each is kept once, at its first place, with its last level, as
// SpectrumTrace::Set keeps them. Each run on its own on up to `threads` threads, then
// across the borders of the runs, then the runs moved together to the start of the
// room. Returns how many points are kept there.
struct PointRun {
    SpectrumTrace::Point* at = nullptr;
    std::size_t count = 0;
};
std::size_t KeepEachFrequencyOnce(SpectrumTrace::Point* room, std::span<const PointRun> runs,
                                  unsigned threads);
