#include "corrections/PeakSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "corrections/LimitLookup.h"

namespace {

struct Candidate {
    std::size_t index;
    bool limited; // a limit applies at its frequency
    double rank;  // level less limit, or the level where no limit applies
};

// The first point of every run of equal levels above the levels either side of it.
std::vector<std::size_t> Peaks(std::span<const SpectrumTrace::Point> points) {
    std::vector<std::size_t> peaks;
    const std::size_t n = points.size();
    std::size_t i = 0;
    while (i < n) {
        const float level = points[i].level;
        std::size_t j = i;
        while (j + 1 < n && points[j + 1].level == level)
            ++j;
        const bool aboveLeft = i == 0 || level > points[i - 1].level;
        const bool aboveRight = j + 1 == n || level > points[j + 1].level;
        // A trace of one level throughout has no peak; neither has a level that is
        // not a number.
        if (aboveLeft && aboveRight && n > 1 && !(i == 0 && j + 1 == n) && !std::isnan(level))
            peaks.push_back(i);
        i = j + 1;
    }
    return peaks;
}

} // namespace

std::vector<SpectrumTrace::Point> SearchPeaks(std::span<const SpectrumTrace::Point> points,
                                              const LimitTable& limits, int line,
                                              const PeakSearchSettings& settings) {
    std::vector<Candidate> candidates;
    for (std::size_t i : Peaks(points)) {
        const double limit = LookupLimit(limits, points[i].freq, line);
        const double level = points[i].level;
        if (limit > 0) {
            if (!settings.within || level - limit >= -*settings.within)
                candidates.push_back({i, true, level - limit});
        } else if (!settings.within) {
            candidates.push_back({i, false, level});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.limited != b.limited)
                             return a.limited;
                         if (a.rank != b.rank)
                             return a.rank > b.rank;
                         return a.index < b.index;
                     });
    std::vector<std::size_t> taken;
    const std::size_t wanted = static_cast<std::size_t>(std::clamp(settings.count, 0, kFinalTestRows));
    const std::size_t spacing = static_cast<std::size_t>(std::max(settings.spacing, 0));
    for (const Candidate& c : candidates) {
        if (taken.size() >= wanted)
            break;
        const bool tooClose = std::any_of(taken.begin(), taken.end(), [&](std::size_t t) {
            return (t > c.index ? t - c.index : c.index - t) < spacing;
        });
        if (!tooClose)
            taken.push_back(c.index);
    }
    std::sort(taken.begin(), taken.end());
    std::vector<SpectrumTrace::Point> out;
    out.reserve(taken.size());
    for (std::size_t i : taken)
        out.push_back(points[i]);
    return out;
}

void FillFinalTestsFromPeaks(DataStore& store, const PeakSearchSettings& settings) {
    store.finalTests = FinalTestTable{};
    const SpectrumTrace* traces[2] = {&store.scanTrace, &store.avTrace};
    for (int column = 0; column < 2; ++column) {
        const std::vector<SpectrumTrace::Point> peaks =
            SearchPeaks(traces[column]->Points(), store.limits, column == 0 ? kQpLine : kAvLine,
                        settings);
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            store.finalTests.finalTestFreq[k][column] = peaks[k].freq;
            store.finalTests.finalTestLevel[k][column] = peaks[k].level;
        }
    }
}
