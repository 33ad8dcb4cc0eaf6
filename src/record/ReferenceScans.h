#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/MeasurementFile.h"
#include "record/Trace.h"

struct MeasurementParams;

// A scan laid over the measurement for comparison: the ambient scan of the empty
// chamber, the scan before a filter. It keeps its own two traces and the name of its
// file; it belongs to the view, so it is never saved with the measurement and stays
// when another measurement is opened.
struct ReferenceScan {
    std::string name; // the file's name, UTF-8, as the legend shows it
    SpectrumTrace scanTrace;
    SpectrumTrace avTrace;
};

inline constexpr std::size_t kMaxReferenceScans = 4;

// The references in the order they were opened, at most kMaxReferenceScans. Each keeps
// its place in memory while it is loaded, so that what is built from its points (the
// graph's index) stays valid.
class ReferenceScans final {
  public:
    std::size_t Size() const { return scans_.size(); }
    bool Empty() const { return scans_.empty(); }
    bool Full() const { return scans_.size() >= kMaxReferenceScans; }
    const ReferenceScan& operator[](std::size_t i) const { return *scans_[i]; }

    // False, with nothing changed, when there are already kMaxReferenceScans.
    bool Add(ReferenceScan scan);
    void Clear() { scans_.clear(); }

  private:
    std::vector<std::unique_ptr<ReferenceScan>> scans_;
};

// Reads `path` with the readers of every measurement file, into records of its own
// (`params` is only the starting point of their settings), and takes its two traces
// into `into`. A file that holds no point in either trace holds no measurement to
// compare with. The result tells why a file was not taken, as opening it would.
OpenResult OpenReferenceScan(const std::string& path, const MeasurementParams& params,
                             ReferenceScan& into);

// The point of `points` nearest to `freq`; of two equally near, the lower. Nothing
// for no points.
std::optional<std::size_t> NearestPoint(std::span<const SpectrumTrace::Point> points, double freq);

// Where the measurement and a reference differ most, the difference taken as the
// measurement's level less the reference's, at each point of the reference inside the
// measurement's band (its main trace's first to last frequency), against the
// measurement's nearest point there. Levels that are not numbers are left out; of two
// equal differences the lower frequency's is taken.
struct ReferenceDifference {
    float freq = 0.0f; // of the reference's point, MHz
    double difference = 0.0;
};
struct ReferenceComparison {
    std::size_t compared = 0; // the points compared
    std::optional<ReferenceDifference> largest;
    std::optional<ReferenceDifference> smallest;
};
ReferenceComparison CompareWithReference(const SpectrumTrace& measurement,
                                         const SpectrumTrace& reference);
