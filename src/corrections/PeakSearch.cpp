#include "corrections/PeakSearch.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "corrections/LimitLookup.h"
#include "platform/Translate.h"

namespace {

// Walks a trace in one direction and tells for each level the lowest level since the
// nearest level above it met before (or since the start of the walk), the level itself
// included. A stack of the levels still waiting for a higher one, each with the lowest
// level from just after the entry beneath it up to it, keeps every step amortised
// constant.
class LowestSinceHigher final {
  public:
    float Next(float level) {
        float lowest = level;
        while (!open_.empty() && open_.back().level <= level) {
            lowest = std::min(lowest, open_.back().lowest);
            open_.pop_back();
        }
        open_.push_back({level, lowest});
        return lowest;
    }

  private:
    struct Open {
        float level;
        float lowest;
    };
    std::vector<Open> open_;
};

struct Candidate {
    std::size_t index;
    bool limited; // a limit applies at its frequency
    double rank;  // level less limit, or the level where no limit applies
};

// Where a frequency lies on the axis, in the axis's own measure; on a logarithmic axis
// a frequency of 0 or below lies beyond its left end.
double Position(const FrequencyAxis& axis, double f) {
    if (!axis.logarithmic)
        return f;
    return f > 0 ? std::log10(f) : -HUGE_VAL;
}

// The length of the axis in that measure; 0 when neither the axis nor the trace gives
// a range to measure on.
double AxisLength(const FrequencyAxis& axis, std::span<const SpectrumTrace::Point> points) {
    auto usable = [&](double start, double stop) {
        return std::isfinite(start) && std::isfinite(stop) && stop > start &&
               (!axis.logarithmic || start > 0);
    };
    if (usable(axis.start, axis.stop))
        return Position(axis, axis.stop) - Position(axis, axis.start);
    if (!points.empty() && usable(points.front().freq, points.back().freq))
        return Position(axis, points.back().freq) - Position(axis, points.front().freq);
    return 0;
}

} // namespace

std::vector<TracePeak> TracePeaks(std::span<const SpectrumTrace::Point> points,
                                  double minExcursion) {
    struct Pending {
        std::size_t index;
        float lowestLeft;
    };
    // Left to right: the local maxima with the lowest level on their left. One whose
    // left side alone does not fall far enough can never stand out enough and is
    // dropped at once.
    std::vector<Pending> maxima;
    {
        LowestSinceHigher fromLeft;
        bool haveRun = false, haveBefore = false;
        float before = 0, runLevel = 0, runLowest = 0;
        std::size_t runStart = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const float level = points[k].level;
            if (!std::isfinite(level))
                continue;
            const float lowest = fromLeft.Next(level);
            if (haveRun && level == runLevel)
                continue;
            if (haveRun) {
                if (haveBefore && before < runLevel && level < runLevel &&
                    double(runLevel) - runLowest >= minExcursion)
                    maxima.push_back({runStart, runLowest});
                before = runLevel;
                haveBefore = true;
            }
            haveRun = true;
            runStart = k;
            runLevel = level;
            runLowest = lowest;
        }
    }

    // Right to left: the lowest level on their right, which gives the excursion. At
    // the first point of a plateau the walk has taken the whole plateau in.
    std::vector<TracePeak> peaks(maxima.size());
    {
        LowestSinceHigher fromRight;
        std::size_t next = maxima.size();
        for (std::size_t k = points.size(); k-- > 0 && next > 0;) {
            const float level = points[k].level;
            if (!std::isfinite(level))
                continue;
            const float lowest = fromRight.Next(level);
            if (k == maxima[next - 1].index) {
                --next;
                peaks[next] = {k, double(level) - std::max(lowest, maxima[next].lowestLeft)};
            }
        }
    }
    std::erase_if(peaks, [&](const TracePeak& p) { return !(p.excursion >= minExcursion); });
    return peaks;
}

namespace {

// The indexes of the peaks a search takes, ascending: the candidates ranked as
// SearchPeaks tells, each taken only at least the separation from every one taken
// before, until `wanted` are taken.
std::vector<std::size_t> SelectPeaks(std::span<const SpectrumTrace::Point> points,
                                     const LimitTable& limits, int line, const FrequencyAxis& axis,
                                     const PeakSearchSettings& settings, std::size_t wanted) {
    std::vector<Candidate> candidates;
    for (const TracePeak& peak : TracePeaks(points, std::max(settings.excursion, 0.0))) {
        const std::size_t i = peak.index;
        const double limit = LookupLimit(limits, points[i].freq, line);
        const double level = points[i].level;
        if (limit > 0) {
            if (!settings.within || level - limit >= -*settings.within)
                candidates.push_back({i, true, level - limit});
        } else if (!settings.within) {
            candidates.push_back({i, false, level});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.limited != b.limited)
            return a.limited;
        if (a.rank != b.rank)
            return a.rank > b.rank;
        return a.index < b.index;
    });

    const double minDistance = std::max(settings.separation, 0.0) * AxisLength(axis, points);
    // A set, not a sorted array: a search without an end may take every peak of a
    // trace of millions of points.
    std::set<double> takenAt; // positions of the peaks taken
    std::vector<std::size_t> taken;
    for (const Candidate& c : candidates) {
        if (taken.size() >= wanted)
            break;
        const double at = Position(axis, points[c.index].freq);
        const auto above = takenAt.lower_bound(at);
        if (above != takenAt.end() && *above - at < minDistance)
            continue;
        if (above != takenAt.begin() && at - *std::prev(above) < minDistance)
            continue;
        takenAt.insert(above, at);
        taken.push_back(c.index);
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

} // namespace

std::vector<SpectrumTrace::Point> SearchPeaks(std::span<const SpectrumTrace::Point> points,
                                              const LimitTable& limits, int line,
                                              const FrequencyAxis& axis,
                                              const PeakSearchSettings& settings) {
    const std::size_t wanted = static_cast<std::size_t>(std::clamp(settings.count, 0, kMaxPeaks));
    std::vector<SpectrumTrace::Point> out;
    for (std::size_t i : SelectPeaks(points, limits, line, axis, settings, wanted))
        out.push_back(points[i]);
    return out;
}

std::vector<std::size_t> SeparatedPeaks(std::span<const SpectrumTrace::Point> points,
                                        const LimitTable& limits, int line,
                                        const FrequencyAxis& axis, double excursion,
                                        double separation) {
    PeakSearchSettings settings;
    settings.excursion = excursion;
    settings.separation = separation;
    settings.within.reset();
    return SelectPeaks(points, limits, line, axis, settings, points.size());
}

int FinalTestRowsFromFile(const DataStore& store) {
    if (store.finalTestsFromPeaks)
        return 0;
    return ListedRowCount(store.finalTests, 0) + ListedRowCount(store.finalTests, 1);
}

std::string ReplaceFinalTestsQuestion(int rows) {
    std::string text = TrText("PeakSearch", "用峰值替换文件中的 %1 个终测点?");
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(rows));
    return text;
}

std::array<int, 2> FillFinalTestsFromPeaks(DataStore& store, const FrequencyAxis& axis,
                                           const PeakSearchSettings& settings) {
    store.finalTests = FinalTestTable{};
    std::array<int, 2> found{};
    const SpectrumTrace* traces[2] = {&store.scanTrace, &store.avTrace};
    for (int column = 0; column < 2; ++column) {
        const std::vector<SpectrumTrace::Point> peaks =
            SearchPeaks(traces[column]->Points(), store.limits, column == 0 ? kQpLine : kAvLine,
                        axis, settings);
        for (const SpectrumTrace::Point& peak : peaks)
            store.finalTests.rows[column].push_back({peak.freq, peak.level});
        found[column] = static_cast<int>(peaks.size());
    }
    store.finalTestsFromPeaks = true;
    return found;
}
