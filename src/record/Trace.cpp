#include "record/Trace.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <sys/mman.h>

#include "record/Parallel.h"

namespace {
std::atomic<std::uint64_t> lastGeneration{0};

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// Asks for pages of 2 MiB in the memory from `begin` to `end`, both on such a page's
// border: the system sets them up (and gives them back at the end) in a step each
// instead of one for every 4 KiB, which costs several microseconds here.
void AskForLargePages(std::uintptr_t begin, std::uintptr_t end) {
#ifdef MADV_HUGEPAGE
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a hint only
#else
    (void)begin;
    (void)end;
#endif
}

std::uintptr_t LargePageBelow(const void* at) {
    return reinterpret_cast<std::uintptr_t>(at) & ~(kLargePage - 1);
}
std::uintptr_t LargePageAbove(const void* at) {
    return (reinterpret_cast<std::uintptr_t>(at) + kLargePage - 1) & ~(kLargePage - 1);
}

// The room of a large read is written once from end to end, by several threads at once,
// in large pages. Only the pages written cost memory, but the last of them all of its
// 2 MiB, which only in a room this large is little beside what the points take (a few
// hundredths of a byte a point).
void AskForLargePagesInRoom(void* at, std::size_t bytes) {
    if (bytes >= std::size_t{128} << 20)
        AskForLargePages(LargePageAbove(at), LargePageBelow(static_cast<char*>(at) + bytes));
}
} // namespace

std::pair<std::uintptr_t, std::uintptr_t> LargePagesAhead::Ask(const void* written,
                                                               const void* expected) {
    const std::uintptr_t begin = std::max(asked_, LargePageAbove(written));
    const std::uintptr_t end = LargePageBelow(expected);
    if (begin >= end)
        return {0, 0};
    AskForLargePages(begin, end);
    asked_ = end;
    return {begin, end};
}

// A new number is drawn only when one is asked for after a change, not at every change.
std::uint64_t SpectrumTrace::Generation() const {
    if (changed_) {
        generation_ = lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
        changed_ = false;
    }
    return generation_;
}

void SpectrumTrace::Set(float freq, float level) {
    if (std::isnan(freq))
        return;
    Changed();
    ++given_;
    if (sorted_ == points_.size()) {
        if (points_.empty() || points_.back().freq < freq) {
            points_.push_back({freq, level});
            ++sorted_;
            return;
        }
        if (points_.back().freq == freq) {
            points_.back().level = level;
            return;
        }
    }
    // Once a point is parked, later ones are parked too, so that arrival order - and
    // with it "the last level written wins" - is kept for the merge.
    points_.push_back({freq, level});
}

std::span<SpectrumTrace::Point> SpectrumTrace::BeginAppend(std::size_t count) {
    Changed();
    appendFrom_ = points_.size();
    points_.reserve(appendFrom_ + count);
    points_.resize(appendFrom_ + count);
    AskForLargePagesInRoom(points_.data() + appendFrom_, count * sizeof(Point));
    return {points_.data() + appendFrom_, count};
}

void SpectrumTrace::EndAppend(std::size_t used, bool ascending, std::size_t replaced) {
    Changed();
    const std::size_t from = appendFrom_;
    std::size_t end = from + used;
    // A frequency that is not a number is not stored, as Set does not store it: nothing
    // could be ordered beside it. No frequency is above one, so among points promised
    // ascending it can only stand alone.
    if (!ascending || (used == 1 && std::isnan(points_[from].freq))) {
        Point* const p = points_.data();
        end = std::remove_if(p + from, p + end, [](const Point& q) { return std::isnan(q.freq); }) -
              p;
    }
    given_ += end - from + replaced;
    points_.resize(end);
    used = end - from;
    if (sorted_ != from)
        return; // a tail is parked already: these join it
    Point* p = points_.data();
    if (ascending && (from == 0 || used == 0 || p[from - 1].freq < p[from].freq)) {
        sorted_ = end;
        return;
    }
    // What Set does, point by point, in place: the write position never passes the read
    // position. The first point out of order and all after it are parked as they are.
    std::size_t w = from;
    std::size_t i = from;
    for (; i < end; ++i) {
        const Point pt = p[i];
        if (w == 0 || p[w - 1].freq < pt.freq)
            p[w++] = pt;
        else if (p[w - 1].freq == pt.freq)
            p[w - 1].level = pt.level;
        else
            break;
    }
    sorted_ = w;
    if (w < i)
        std::memmove(p + w, p + i, (end - i) * sizeof(Point));
    points_.resize(w + (end - i));
}

namespace {

using Point = SpectrumTrace::Point;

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
void StableSortByFreq(std::span<Point> points) {
    if (points.size() < 4096) {
        std::stable_sort(points.begin(), points.end(),
                         [](const Point& a, const Point& b) { return a.freq < b.freq; });
        return;
    }
    std::vector<Point> buffer(points.size());
    std::vector<std::uint32_t> counts(2u << 16);
    std::uint32_t* low = counts.data();
    std::uint32_t* high = low + (1u << 16);
    for (const Point& p : points) {
        const std::uint32_t key = OrderKey(p.freq);
        ++low[key & 0xFFFFu];
        ++high[key >> 16];
    }
    for (std::uint32_t* c : {low, high}) {
        std::uint32_t sum = 0;
        for (std::uint32_t d = 0; d < (1u << 16); ++d) {
            const std::uint32_t n = c[d];
            c[d] = sum;
            sum += n;
        }
    }
    for (const Point& p : points)
        buffer[low[OrderKey(p.freq) & 0xFFFFu]++] = p;
    for (const Point& p : buffer)
        points[high[OrderKey(p.freq) >> 16]++] = p;
}

// Merges the sorted distinct points [0, a) with the sorted distinct points [a, a + m)
// that came later (which win where both have a frequency), in place; returns the
// number of points. Only the smaller part is copied aside.
std::size_t MergeInPlace(Point* p, std::size_t a, std::size_t m) {
    if (a == 0 || m == 0)
        return a + m;
    if (a <= m) {
        // Forwards: the write position never passes the next later point.
        const std::vector<Point> head(p, p + a);
        std::size_t i = 0, j = a, w = 0;
        const std::size_t end = a + m;
        while (i < a && j < end) {
            if (head[i].freq < p[j].freq) {
                p[w++] = head[i++];
            } else {
                if (!(p[j].freq < head[i].freq))
                    ++i; // the later write wins
                p[w++] = p[j++];
            }
        }
        while (i < a)
            p[w++] = head[i++];
        while (j < end)
            p[w++] = p[j++];
        return w;
    }
    // Backwards from where the merged points end, which the frequencies both parts have
    // move down; the earlier points below the first later one stay where they are.
    const std::vector<Point> tail(p + a, p + a + m);
    std::size_t same = 0;
    for (const Point& t : tail) {
        const Point* at =
            std::lower_bound(p, p + a, t.freq, [](const Point& q, float f) { return q.freq < f; });
        same += at != p + a && !(t.freq < at->freq);
    }
    const std::size_t count = a + m - same;
    std::size_t i = a, j = m, w = count;
    while (j > 0) {
        if (i > 0 && tail[j - 1].freq < p[i - 1].freq) {
            p[--w] = p[--i];
        } else {
            if (i > 0 && !(p[i - 1].freq < tail[j - 1].freq))
                --i; // the later write wins
            p[--w] = tail[--j];
        }
    }
    return count;
}

// Sorts by frequency and keeps the last arrival of each; returns how many are kept, at
// the front.
std::size_t SortKeepingLast(std::span<Point> points) {
    StableSortByFreq(points);
    std::size_t m = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i + 1 < points.size() && points[i + 1].freq == points[i].freq)
            continue;
        points[m++] = points[i];
    }
    return m;
}

// One bucket of the split below: its points at `from` (n of them), whose keys above
// `low` differ only in their lowest `bits` bits, sorted stably by those into `to`, in
// passes of up to 11 bits, in the processor's cache (`from` is scratch room meanwhile);
// the last arrival of each frequency is kept. Returns how many points are kept, at `to`.
std::size_t SortBucketKeepingLast(Point* from, Point* to, std::size_t n, std::uint32_t low,
                                  int bits) {
    const int passes = n < 32 ? 0 : (bits + 10) / 11;
    const int width = passes == 0 ? 0 : (bits + passes - 1) / passes;
    const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
    // The passes go back and forth between the two; the last must write to `to`.
    Point* src = from;
    Point* dst = to;
    if (passes % 2 == 0) {
        std::copy_n(from, n, to);
        std::swap(src, dst);
    }
    std::uint32_t at[(1u << 11) + 1];
    for (int pass = 0; pass < passes; ++pass) {
        const int s = width * pass;
        std::fill_n(at, mask + 2, 0u);
        for (std::size_t i = 0; i < n; ++i)
            ++at[(((OrderKey(src[i].freq) - low) >> s) & mask) + 1];
        for (std::uint32_t d = 0; d <= mask; ++d)
            at[d + 1] += at[d];
        for (std::size_t i = 0; i < n; ++i)
            dst[at[((OrderKey(src[i].freq) - low) >> s) & mask]++] = src[i];
        std::swap(src, dst);
    }
    if (passes == 0) // few: by insertion, which keeps arrival order
        for (std::size_t i = 1; i < n; ++i)
            for (std::size_t j = i; j > 0 && OrderKey(to[j].freq) < OrderKey(to[j - 1].freq); --j)
                std::swap(to[j], to[j - 1]);
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && to[i + 1].freq == to[i].freq)
            continue;
        to[m++] = to[i];
    }
    return m;
}

// The same for several sets of points on several threads, one set after the other
// with the same threads and scratch room: each set is split stably into buckets by its
// keys above the lowest (each thread splitting its part in order), and the buckets are
// then sorted on their own. Equal frequencies share a bucket. Returns how many points of
// each set are kept.
std::vector<std::size_t> SortKeepingLast(const std::vector<std::span<Point>>& sets,
                                         unsigned threads) {
    // Few enough buckets that the split writes to few places at once (to many, every
    // write costs a miss of the address cache); each then holds a few thousand points,
    // which sort in the processor's cache.
    constexpr int kBits = 8;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    std::size_t largest = 0;
    for (const auto& set : sets)
        largest = std::max(largest, set.size());
    // Everything the threads need is made before they start, so that nothing in them
    // can fail.
    std::vector<std::uint32_t> lowest(threads), highest(threads);
    std::vector<std::uint32_t> at(threads * kBuckets); // per part: counts, then places
    std::vector<std::size_t> start(kBuckets + 1), kept(kBuckets);
    const std::unique_ptr<Point[]> split(new Point[largest]);
    std::atomic<std::size_t> nextBucket{0};
    std::uint32_t low = 0;
    int shift = 0;
    std::vector<std::size_t> result(sets.size());

    RunTogether(threads, [&](unsigned t, unsigned parts, const auto& step) {
        for (std::size_t s = 0; s < sets.size(); ++s) {
            const std::span<Point> points = sets[s];
            const std::size_t n = points.size();
            const std::span<Point> mine =
                points.subspan(n * t / parts, n * (t + 1) / parts - n * t / parts);
            std::uint32_t myLow = UINT32_MAX, myHigh = 0; // not in shared lines meanwhile
            for (const Point& p : mine) {
                myLow = std::min(myLow, OrderKey(p.freq));
                myHigh = std::max(myHigh, OrderKey(p.freq));
            }
            lowest[t] = myLow;
            highest[t] = myHigh;
            std::fill_n(&at[t * kBuckets], kBuckets, 0);
            step();
            if (t == 0) {
                low = *std::min_element(lowest.begin(), lowest.begin() + parts);
                const std::uint32_t span =
                    *std::max_element(highest.begin(), highest.begin() + parts) - low;
                shift = std::max(0, static_cast<int>(std::bit_width(span)) - kBits);
                nextBucket = 0;
            }
            step();
            const auto bucket = [&](const Point& p) { return (OrderKey(p.freq) - low) >> shift; };
            std::uint32_t* mineAt = &at[t * kBuckets];
            for (const Point& p : mine)
                ++mineAt[bucket(p)];
            step();
            if (t == 0) {
                std::uint32_t sum = 0;
                for (std::size_t b = 0; b < kBuckets; ++b) {
                    start[b] = sum;
                    for (unsigned u = 0; u < parts; ++u) {
                        const std::uint32_t c = at[u * kBuckets + b];
                        at[u * kBuckets + b] = sum;
                        sum += c;
                    }
                }
                start[kBuckets] = sum;
            }
            step();
            for (const Point& p : mine)
                split[mineAt[bucket(p)]++] = p;
            step();
            // Each bucket sorts back into its place in the points' own room.
            for (std::size_t b; (b = nextBucket.fetch_add(1)) < kBuckets;)
                kept[b] = SortBucketKeepingLast(&split[start[b]], &points[start[b]],
                                                start[b + 1] - start[b], low, shift);
            step();
            if (t == 0) {
                // Where frequencies came more than once, the buckets after move down.
                std::size_t end = 0;
                for (std::size_t b = 0; b < kBuckets; ++b) {
                    if (end != start[b])
                        std::memmove(&points[end], &points[start[b]], kept[b] * sizeof(Point));
                    end += kept[b];
                }
                result[s] = end;
            }
            step();
        }
    });
    return result;
}

// Below this many parked points one thread sorts them in about as fast as several.
constexpr std::size_t kParallelSortPoints = 1u << 16;

} // namespace

void SpectrumTrace::MergeSorted(std::size_t kept) const {
    const std::size_t count = MergeInPlace(points_.data(), sorted_, kept);
    points_.resize(count);
    sorted_ = count;
}

// Merging moves every point of the larger part; sorting the sorted points in with the
// parked ones (they arrived before them, and the sort keeps arrival order) costs less
// while they are the fewer.
void SpectrumTrace::Normalize() const {
    const std::size_t n = points_.size();
    if (sorted_ == n)
        return;
    Changed();
    if (sorted_ <= n - sorted_)
        sorted_ = 0;
    MergeSorted(SortKeepingLast(std::span<Point>(points_.data() + sorted_, n - sorted_)));
}

void SpectrumTrace::MergeParked(std::span<const SpectrumTrace* const> traces, unsigned threads) {
    std::vector<const SpectrumTrace*> large;
    std::vector<std::span<Point>> parked;
    for (const SpectrumTrace* trace : traces) {
        const std::size_t n = trace->points_.size();
        if (threads <= 1 || n - trace->sorted_ < kParallelSortPoints) {
            trace->Normalize();
            continue;
        }
        trace->Changed();
        if (trace->sorted_ <= n - trace->sorted_)
            trace->sorted_ = 0;
        large.push_back(trace);
        parked.emplace_back(trace->points_.data() + trace->sorted_, n - trace->sorted_);
    }
    if (large.empty())
        return;
    const std::vector<std::size_t> kept = SortKeepingLast(parked, threads);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i]->MergeSorted(kept[i]);
}

std::span<const SpectrumTrace::Point> SpectrumTrace::Points() const {
    Normalize();
    return {points_.data(), points_.size()};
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
    Changed();
    decltype(points_)().swap(points_);
    sorted_ = 0;
    appendFrom_ = 0;
    given_ = 0;
}

std::size_t SpectrumTrace::Replaced() const {
    return given_ - Size();
}

void SpectrumTrace::AddToLevels(float offset) {
    Normalize();
    for (std::size_t i = 0; i < sorted_; ++i)
        points_[i].level += offset;
    Changed();
}

std::size_t SpectrumTrace::CapacityBytes() const {
    return points_.capacity() * sizeof(Point);
}

std::size_t KeepEachFrequencyOnce(SpectrumTrace::Point* room, std::span<const PointRun> runs,
                                  unsigned threads) {
    std::vector<std::size_t> kept(runs.size());
    RunOnThreads(threads, runs.size(), [&](std::size_t k) {
        SpectrumTrace::Point* const q = runs[k].at;
        std::size_t w = 0;
        for (std::size_t i = 0; i < runs[k].count; ++i) {
            if (w > 0 && q[w - 1].freq == q[i].freq)
                q[w - 1].level = q[i].level;
            else
                q[w++] = q[i];
        }
        kept[k] = w;
    });
    SpectrumTrace::Point* last = nullptr; // the last point kept so far
    SpectrumTrace::Point* to = room;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        SpectrumTrace::Point* from = runs[k].at;
        std::size_t n = kept[k];
        if (n > 0 && last && last->freq == from->freq) {
            last->level = from->level;
            ++from;
            --n;
        }
        if (n == 0)
            continue;
        if (to != from)
            std::memmove(to, from, n * sizeof *to);
        to += n;
        last = to - 1;
    }
    return static_cast<std::size_t>(to - room);
}
