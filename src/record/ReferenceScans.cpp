/*
 * Reads another measurement file as a reference and compares the shown measurement with it.
 * OpenReferenceScan fills a ReferenceScan, Add keeps one while there is room, and
 * CompareWithReference walks two traces once to find the extreme level differences. The searches
 * rely on points in ascending frequency, and both settle a tie on the lower point.
 */
#include "record/ReferenceScans.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"

bool ReferenceScans::Add(ReferenceScan scan) {
    if (Full())
        return false;
    // Each scan is held by pointer, so its address survives growth of the vector.
    scans_.push_back(std::make_unique<ReferenceScan>(std::move(scan)));
    return true;
}

OpenResult OpenReferenceScan(const std::string& path, const MeasurementParams& params,
                             ReferenceScan& into) {
    // The measurement shown and the settings stay as they are: the reference is read
    // into records of its own, of which only the traces are kept.
    MeasurementParams scratchParams = params;
    auto scratch = std::make_unique<DataStore>();
    OpenResult result = OpenMeasurementFile(path, scratchParams, *scratch);
    if (!result.opened)
        return result;
    if (scratch->scanTrace.Empty() && scratch->avTrace.Empty()) {
        result.opened = false;
        result.noMeasurement = true;
        result.error = "no measurement in the file";
        return result;
    }
    // Reached only after both early returns, so a failed open leaves `into` untouched.
    into.scanTrace = std::move(scratch->scanTrace);
    into.avTrace = std::move(scratch->avTrace);
    // Settled now, not at the first paint.
    into.scanTrace.Points();
    into.avTrace.Points();
    return result;
}

std::optional<std::size_t> NearestPoint(std::span<const SpectrumTrace::Point> points, double freq) {
    if (points.empty())
        return std::nullopt;
    const std::size_t lo =
        std::partition_point(points.begin(), points.end(),
                             [freq](const SpectrumTrace::Point& p) { return p.freq < freq; }) -
        points.begin();
    if (lo == points.size())
        return lo - 1;
    if (lo == 0)
        return 0;
    const double below = freq - static_cast<double>(points[lo - 1].freq);
    const double above = static_cast<double>(points[lo].freq) - freq;
    // With points at 30 and 31, 30.5 is equally far from both and gives the index of 30.
    return below <= above ? lo - 1 : lo;
}

ReferenceComparison CompareWithReference(const SpectrumTrace& measurement,
                                         const SpectrumTrace& reference) {
    ReferenceComparison out;
    const std::span<const SpectrumTrace::Point> main = measurement.Points();
    const std::span<const SpectrumTrace::Point> ref = reference.Points();
    if (main.empty())
        return out;
    const float first = main.front().freq, last = main.back().freq;
    // Both run upwards: the measurement's nearest point only ever moves right.
    std::size_t j = 0;
    for (const SpectrumTrace::Point& r : ref) {
        // Outside the measured range the nearest point would be an end point, however far away.
        if (r.freq < first)
            continue;
        if (r.freq > last)
            break;
        // With points at 10, 20, 30 and r at 26, j steps to 20 (-6 < 16), then to 30 (4 < 6).
        while (j + 1 < main.size() && static_cast<double>(main[j + 1].freq) - r.freq <
                                          static_cast<double>(r.freq) - main[j].freq)
            ++j;
        const double difference = static_cast<double>(main[j].level) - r.level;
        // A NaN taken first would stay as both extremes, since no comparison with it is true.
        if (std::isnan(difference))
            continue;
        ++out.compared;
        // Positive means the measurement lies above the reference; equal differences keep the
        // lowest frequency.
        if (!out.largest || difference > out.largest->difference)
            out.largest = ReferenceDifference{r.freq, difference};
        if (!out.smallest || difference < out.smallest->difference)
            out.smallest = ReferenceDifference{r.freq, difference};
    }
    return out;
}
