#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/DataStore.h"

// Final tests from a scan: the emissions of a trace, the highest against the limit
// first, for a scan that came without final-test points.
// The most peaks a search puts into a list.
inline constexpr int kMaxPeaks = 100;

struct PeakSearchSettings {
    int count = 6; // peaks a list takes at most, 1 to kMaxPeaks
    // dB a peak stands out of the trace at least: its excursion (see TracePeaks).
    double excursion = 6.0;
    // Two peaks lie at least this fraction of the frequency axis apart, measured as the
    // axis draws them (in log f on a logarithmic axis).
    double separation = 1.0 / 50;
    // Only peaks at most this many dB below their limit; none: any peak, also one
    // where no limit applies.
    std::optional<double> within = 20.0;
};

// The frequency axis a separation is a fraction of: the graph's whole, unzoomed axis,
// so that a search gives the same peaks however the graph is zoomed.
struct FrequencyAxis {
    double start = 0; // MHz
    double stop = 0;
    bool logarithmic = false;
};

// A local maximum of a trace: the first point of a run of equal levels whose
// neighbours either side are lower. Its excursion is how far it stands out: its level
// above the higher of the two lowest levels between it and the nearest higher point on
// either side (or the end of the trace where there is none). So a peak on the flank of
// a higher one counts only by the dip that parts them, and of two equal peaks each
// counts by the deeper dip around both. The ends of the trace are never peaks: what
// lies beyond them is not measured. Levels that are not finite numbers are no
// measurement and are passed over.
struct TracePeak {
    std::size_t index;
    double excursion;
};

// The local maxima of `points` (ascending frequency) whose excursion is at least
// `minExcursion`, in ascending frequency. Linear in the points.
std::vector<TracePeak> TracePeaks(std::span<const SpectrumTrace::Point> points,
                                  double minExcursion);

// The peaks of `points` against limit line `line`, in ascending frequency: those of
// TracePeaks with the settings' excursion, taken by their level less the limit, the
// highest first and of two alike the lower frequency, each only when it lies at least
// the separation from every peak taken before; a peak where no limit applies comes
// only when `within` is empty, after all that have one, by level. An axis without a
// usable range (no scan range set) is replaced by the trace's own span.
std::vector<SpectrumTrace::Point> SearchPeaks(std::span<const SpectrumTrace::Point> points,
                                              const LimitTable& limits, int line,
                                              const FrequencyAxis& axis,
                                              const PeakSearchSettings& settings);

// Every peak the search would take of `points` against limit line `line` if a list had
// no end and no margin bound (`within` empty): the peaks of a trace as the marker walks
// them. Indexes into `points`, ascending.
std::vector<std::size_t> SeparatedPeaks(std::span<const SpectrumTrace::Point> points,
                                        const LimitTable& limits, int line,
                                        const FrequencyAxis& axis, double excursion,
                                        double separation);

// The final-test rows the lists hold that were read from the measurement's file (both
// lists, each up to its first frequency of 0): the rows a peak search would replace.
// 0 when the lists hold peaks of an earlier search, or nothing.
int FinalTestRowsFromFile(const DataStore& store);

// The question the window asks before a peak search replaces `rows` rows of the file.
std::string ReplaceFinalTestsQuestion(int rows);

// Fills the quasi-peak list from the main trace and the average list from the average
// trace with their peaks; the lists hold nothing else afterwards, and the store notes
// that they came from the search. Returns the peaks found for each list (quasi-peak,
// average).
std::array<int, 2> FillFinalTestsFromPeaks(DataStore& store, const FrequencyAxis& axis,
                                           const PeakSearchSettings& settings);
