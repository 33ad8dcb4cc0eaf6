/*
 * Judges a measurement against the limit in force: its final-test rows and the points of its scan
 * become one verdict with a reason. JudgeMeasurement fills a single Judgement in stages, and the
 * later stages read what the earlier ones left there. The rows come first, because a scan point
 * over its line counts as measured only where a row stands near it. The scan is then judged in
 * parts on threads, each part with its own partial result, and the parts are joined in frequency
 * order. Decide comes last and applies its rules in order of precedence, so the first rule that
 * holds sets the verdict.
 */
#include "judgement/Judgement.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "corrections/LimitLookup.h"
#include "corrections/ShippedStandards.h"
#include "platform/Cp936.h"
#include "record/DataStore.h"
#include "record/Parallel.h"
#include "record/TextField.h"

const char* VerdictWord(VerdictKind kind) {
    switch (kind) {
    case VerdictKind::Pass:
        return "PASS";
    case VerdictKind::Fail:
        return "FAIL";
    case VerdictKind::Unknown:
        return "UNKNOWN";
    case VerdictKind::NotJudged:
        break;
    }
    // Reached by NotJudged through its break, and by a value that is none of the enumerators.
    return "none";
}

// The pointer refers into this Judgement and is valid only as long as it and its worst rows are
// unchanged; null when neither column has a judged row. Of two equal margins the first column's
// row is returned.
const FinalTestRow* Judgement::WorstRow() const {
    const FinalTestRow* qp = worstRow[0] ? &*worstRow[0] : nullptr;
    const FinalTestRow* av = worstRow[1] ? &*worstRow[1] : nullptr;
    if (!qp || !av)
        return qp ? qp : av;
    return *av->margin > *qp->margin ? av : qp;
}

int Judgement::WorstScanLine() const {
    if (scan[0].compared == 0 && scan[1].compared == 0)
        return -1;
    if (scan[1].compared == 0)
        return 0;
    if (scan[0].compared == 0)
        return 1;
    return scan[1].margin > scan[0].margin ? 1 : 0;
}

// Each band includes its lower edge and leaves out its upper one, except the last, which includes
// 18000: 0.15 gives 9 kHz, not 200 Hz. Outside the bands, and for a NaN, the result is 0, which no
// stated bandwidth can be narrower than.
double CisprBandwidthHz(double mhz) {
    if (mhz >= 0.009 && mhz < 0.15)
        return 200;
    if (mhz >= 0.15 && mhz < 30)
        return 9e3;
    if (mhz >= 30 && mhz < 1000)
        return 120e3;
    if (mhz >= 1000 && mhz <= 18000)
        return 1e6;
    return 0;
}

namespace {

template <std::size_t N> std::string Utf8(const char (&field)[N]) {
    return Cp936ToUtf8(GetTextField(field));
}

// The points of the final-test rows of one list, as the logarithms of their frequencies
// (or the frequencies themselves where the scan's range has no logarithm), sorted.
std::vector<double> RowPlaces(const std::vector<FinalTestRow>& rows, bool logScale) {
    // Rows that could not be judged count here as well, since the caller passes the whole list.
    // Frequencies that are not finite or not above 0 are left out, as they have no logarithm. Near
    // searches by halving and depends on the sort.
    std::vector<double> places;
    for (const FinalTestRow& row : rows)
        if (std::isfinite(row.freq) && row.freq > 0.0f)
            places.push_back(logScale ? std::log(double(row.freq)) : double(row.freq));
    std::sort(places.begin(), places.end());
    return places;
}

bool Near(const std::vector<double>& places, double at, double within) {
    const auto next = std::lower_bound(places.begin(), places.end(), at);
    if (next != places.end() && *next - at <= within)
        return true;
    return next != places.begin() && at - *(next - 1) <= within;
}

// Over its limit by the rule of the rows, without formatting the margin of every point:
// only a margin that lists near 0.000 is looked at closely.
bool PointOver(double margin) {
    // The band from 0.0004 to 0.0006 surrounds 0.0005, where a margin of three decimals turns from
    // 0.000 to 0.001. Only inside it is the slower ListedAboveZero asked.
    if (margin > 0.0006)
        return true;
    if (margin <= 0.0004)
        return false;
    return ListedAboveZero(margin);
}

// `within` is measured on the same scale as the row places: a difference of natural logarithms
// when logScale is set, otherwise a difference of frequencies. Mixing the two scales would make
// every nearness test meaningless.
struct ScanRange {
    bool logScale = true;
    double within = 0;
};

// The span covers both traces together, taking the first and last point of each as its ends, which
// relies on points in rising frequency. A scan from 0.15 to 30 spans ln 200, about 5.3, and
// `within` is kMeasuredWithin times that. Without points it stays 0.
ScanRange RangeOf(const DataStore& store) {
    float low = 0.0f, high = 0.0f;
    bool any = false;
    for (const SpectrumTrace* trace : {&store.scanTrace, &store.avTrace}) {
        if (trace->Empty())
            continue;
        const float first = (*trace)[0].freq, last = (*trace)[trace->Size() - 1].freq;
        low = any ? std::min(low, first) : first;
        high = any ? std::max(high, last) : last;
        any = true;
    }
    ScanRange range;
    range.logScale = any && low > 0.0f;
    if (any)
        range.within = kMeasuredWithin * (range.logScale ? std::log(double(high) / double(low))
                                                         : double(high) - double(low));
    return range;
}

// The judgement of the points after `into`'s joined to it: the worst of the two, of two
// alike the lower frequency (the earlier part's).
void Join(ScanAgainstLine& into, const ScanAgainstLine& part) {
    // The strict comparison lets the earlier part keep its point when margins are equal, so parts
    // must be joined in rising frequency. The counts are added only at the end, because both tests
    // need to know whether `into` was still empty. `over` and the detector flags are not joined;
    // they are set later.
    if (part.compared > 0 && (into.compared == 0 || part.margin > into.margin)) {
        into.freq = part.freq;
        into.level = part.level;
        into.limit = part.limit;
        into.margin = part.margin;
    }
    if (part.overNotMeasured > 0 &&
        (into.overNotMeasured == 0 || part.notMeasuredMargin > into.notMeasuredMargin)) {
        into.notMeasuredFreq = part.notMeasuredFreq;
        into.notMeasuredMargin = part.notMeasuredMargin;
    }
    into.compared += part.compared;
    into.overNotMeasured += part.overNotMeasured;
}

// A point of the scan set against its limit.
void Take(ScanAgainstLine& s, const SpectrumTrace::Point& point, double limit,
          const std::vector<double>& rowPlaces, const ScanRange& range) {
    // Where the line has no value, the point is not set against it.
    if (!(limit > 0) || !std::isfinite(limit) || !std::isfinite(point.level))
        return;
    const double margin = point.level - limit;
    // The first point is taken whatever its margin, so a scan wholly below the line still reports
    // its closest point: level 52 against limit 60 records -8 rather than leaving the initial
    // value to win.
    if (s.compared++ == 0 || margin > s.margin) {
        s.freq = point.freq;
        s.level = point.level;
        s.limit = limit;
        s.margin = margin;
    }
    if (!PointOver(margin))
        return;
    // Must use the scale RowPlaces used, which is why both take it from the same ScanRange.
    const double at = range.logScale ? std::log(double(point.freq)) : double(point.freq);
    if (Near(rowPlaces, at, range.within))
        return;
    if (s.overNotMeasured++ == 0 || margin > s.notMeasuredMargin) {
        s.notMeasuredFreq = point.freq;
        s.notMeasuredMargin = margin;
    }
}

// Points of a stretch where one level holds: only the highest of them can be the worst,
// and only where it is over do the others need a look of their own.
void TakeLevel(ScanAgainstLine& s, std::span<const SpectrumTrace::Point> points, double limit,
               const std::vector<double>& rowPlaces, const ScanRange& range) {
    // The limit is the same for the whole run, so one test replaces the one Take makes for each
    // point.
    if (!(limit > 0) || !std::isfinite(limit))
        return;
    // points.size() stands for no finite level found yet. The strict comparison below keeps the
    // first of several equal levels, as Take does.
    std::size_t highest = points.size(), finite = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (!std::isfinite(points[k].level))
            continue;
        ++finite;
        if (highest == points.size() || points[k].level > points[highest].level)
            highest = k;
    }
    if (finite == 0)
        return;
    // If the highest point is not over, no other is, and the nearness search can be skipped for
    // the run. With limit 60 and levels 50, 58 and 55, Take records only the 58 with margin -2,
    // and `compared` is then raised from 1 to 3 so that the count matches a point-by-point pass.
    if (!PointOver(points[highest].level - limit)) {
        ScanAgainstLine one;
        Take(one, points[highest], limit, rowPlaces, range);
        one.compared = finite;
        Join(s, one);
        return;
    }
    // At least one point is over, and each such point has its own distance to the rows, so all are
    // taken singly.
    for (const auto& point : points)
        Take(s, point, limit, rowPlaces, range);
}

ScanAgainstLine JudgeScan(std::span<const SpectrumTrace::Point> points, const LimitTable& limits,
                          int line, const std::vector<double>& rowPlaces, const ScanRange& range) {
    ScanAgainstLine s;
    // The walk is local to the call, so parts judged at the same time do not share its state.
    LimitWalk walk(limits, line);
    // The points, in rising frequency, a stretch of the limit at a time.
    for (std::size_t i = 0; i < points.size();) {
        const float f = points[i].freq;
        const LimitStretch stretch = walk.StretchAt(f);
        // A run always holds at least the point at `i`, which guarantees progress. Otherwise it
        // ends before the first point at or above `stretch.below`: points at 1, 2, 3 and 4 with
        // `below` 3 give the run 1, 2, and the next stretch is asked for at 3.
        std::size_t end = i + 1;
        if (!stretch.single)
            end = static_cast<std::size_t>(
                std::lower_bound(
                    points.begin() + static_cast<std::ptrdiff_t>(end), points.end(), stretch.below,
                    [](const SpectrumTrace::Point& p, float g) { return p.freq < g; }) -
                points.begin());
        const std::span<const SpectrumTrace::Point> run = points.subspan(i, end - i);
        // Points in a stretch of kind None are not counted in `compared`. A slope gives each point
        // a limit of its own, and an unsorted table is asked again for each point.
        switch (stretch.kind) {
        case LimitStretch::None:
            break;
        case LimitStretch::Level:
            TakeLevel(s, run, stretch.level, rowPlaces, range);
            break;
        case LimitStretch::Slope:
            for (const auto& point : run)
                Take(s, point, stretch.At(point.freq), rowPlaces, range);
            break;
        case LimitStretch::Unsorted:
            for (const auto& point : run)
                Take(s, point, walk.At(point.freq), rowPlaces, range);
            break;
        }
        i = end;
    }
    return s;
}

// A scan of millions of points is judged in parts on the processors there are: a pass
// over its points on one costs as much as reading them on all.
constexpr std::size_t kPointsAPart = std::size_t{1} << 16;

// What one part of a trace is set against: the points and the line.
struct ScanPart {
    // The span and the pointer own nothing: the trace and the row places must stay unchanged until
    // the threads have finished.
    std::span<const SpectrumTrace::Point> points;
    int line = 0;
    const std::vector<double>* rowPlaces = nullptr;
};

// Both lines' scans, in parts on threads, each joined in the order of its points.
void JudgeScans(const DataStore& store, const ScanRange& range,
                const std::vector<double> (&rowPlaces)[2], ScanAgainstLine (&scans)[2]) {
    std::vector<ScanPart> parts;
    for (int line = 0; line < 2; ++line) {
        // Without an average trace the main trace is set against both lines; WeighDetectors later
        // decides what that proves.
        const SpectrumTrace& trace =
            line == 1 && !store.avTrace.Empty() ? store.avTrace : store.scanTrace;
        // Taken here, before the threads start, because reading the points may first sort in
        // waiting ones, which changes the trace.
        const std::span<const SpectrumTrace::Point> points = trace.Points();
        // 150000 points become parts of 65536, 65536 and 18928. An empty trace adds no part, and
        // its line keeps `compared` at 0.
        for (std::size_t from = 0; from < points.size(); from += kPointsAPart)
            parts.push_back({points.subspan(from, std::min(kPointsAPart, points.size() - from)),
                             line, &rowPlaces[line]});
    }
    // Sized beforehand so that each task writes only its own element and no lock is needed.
    std::vector<ScanAgainstLine> judged(parts.size());
    RunOnThreads(ReadingCpus(), parts.size(), [&](std::size_t k) {
        const ScanPart& part = parts[k];
        judged[k] =
            JudgeScan(part.points, store.limits, LimitLineOf(part.line), *part.rowPlaces, range);
    });
    // In index order, not in the order the threads finish, so that equal margins give the same
    // worst point on every run.
    for (std::size_t k = 0; k < parts.size(); ++k)
        Join(scans[parts[k].line], judged[k]);
    // Set once the margins are final; a line without compared points is never over.
    for (ScanAgainstLine& s : scans)
        s.over = s.compared > 0 && PointOver(s.margin);
}

// A stated bandwidth narrower than the CISPR one of a band its range reaches into.
std::optional<NarrowBandwidth> FindNarrowBandwidth(const DataStore& store) {
    struct Band {
        double low, high;
    };
    constexpr Band kBands[] = {{0.009, 0.15}, {0.15, 30}, {30, 1000}, {1000, 18000}};
    for (const StatedBandwidth& stated : store.import.bandwidths) {
        double start = stated.startMhz, stop = stated.stopMhz;
        // Neither end above 0 means the statement gives no range of its own.
        if (!(start > 0 || stop > 0)) {
            // For the whole file: the range its traces cover.
            const SpectrumTrace& trace = store.scanTrace.Empty() ? store.avTrace : store.scanTrace;
            if (trace.Empty())
                continue;
            start = trace[0].freq;
            stop = trace[trace.Size() - 1].freq;
        }
        for (const Band& band : kBands) {
            // A range that only touches the edge of a band does not reach into it.
            if (!(start < band.high && stop > band.low))
                continue;
            // The larger of the two starts lies inside this band, so the lookup gives this band's
            // bandwidth. A stated 1000 Hz from 0.1 to 1 passes the first band's 200 Hz but is
            // narrower than the 9 kHz of the second, and is returned.
            const double cispr = CisprBandwidthHz(std::max(start, band.low));
            // The small tolerance keeps a value that differs from the CISPR one only by rounding
            // from counting as narrower. A stated bandwidth of 0 or below is passed over.
            if (stated.rbwHz > 0 && stated.rbwHz < cispr * (1 - 1e-6))
                return NarrowBandwidth{stated.rbwHz, cispr, stated.startMhz, stated.stopMhz};
        }
    }
    return std::nullopt;
}

void JudgeRows(const DataStore& store, Judgement& j) {
    for (int column = 0; column < 2; ++column) {
        j.rows[column] = FinalTestRows(store, column);
        for (const FinalTestRow& row : j.rows[column]) {
            // Rows of both columns that cannot be judged share one list, and they touch neither
            // the count nor the worst row.
            if (!row.Judged()) {
                j.notJudged.push_back(row);
                continue;
            }
            ++j.judgedRows[column];
            std::optional<FinalTestRow>& worst = j.worstRow[column];
            // Only judged rows get here, so their margin is read without a check. Of equal margins
            // the first row stays.
            if (!worst || *row.margin > *worst->margin)
                worst = row;
        }
    }
}

void NameTheGrounds(const DataStore& store, Judgement& j) {
    const LimitGrounds& grounds = store.limitGrounds;
    j.limitOrigin = grounds.origin;
    j.limitName = Utf8(store.namesInForce.limitName);
    // The placeholder goes only into the source text; limitName itself stays empty.
    const std::string shown = j.limitName.empty() ? std::string("(no name)") : j.limitName;
    switch (grounds.origin) {
    case LimitOrigin::Library:
        j.limitSource = shown + " (library)";
        break;
    case LimitOrigin::File:
        j.limitSource = shown + " (from the file)";
        break;
    case LimitOrigin::CommandLine:
        j.limitSource = "--limit " + shown;
        break;
    case LimitOrigin::None:
        // A table put in force by none of the ways that say where it came from.
        j.limitSource = store.limits.limitFreq[0] != 0.0f ? shown : std::string("none");
        break;
    }
    if (grounds.fileHasLines && grounds.origin != LimitOrigin::File)
        j.fileLinesNotUsed = Cp936ToUtf8(grounds.fileLinesName);
    if (grounds.origin == LimitOrigin::File)
        j.libraryDifference = grounds.libraryDifference;

    // Looked up by the name as stored, before its conversion to UTF-8. A name the lookup does not
    // know leaves limitUnit unset.
    if (const std::optional<std::string_view> unit =
            ShippedStandardUnit(GetTextField(store.namesInForce.limitName)))
        j.limitUnit = std::string(*unit);
    if (!store.levelUnit.empty())
        j.levelUnit = store.levelUnit;
    j.levelsFromDbm = store.import.levelUnit == "dBm" && LevelUnitKey(store.levelUnit) == "dbuv";
    // A mismatch needs both units known. The keys are compared rather than the texts, and if
    // either unit is missing the judgement goes on without this objection.
    j.unitMismatch =
        j.limitUnit && j.levelUnit && LevelUnitKey(*j.limitUnit) != LevelUnitKey(*j.levelUnit);

    j.transducer[0] = Utf8(store.namesInForce.transducerName);
    j.transducer[1] = Utf8(store.namesInForce.avTransducerName);
    for (int k = 0; k < 2; ++k) {
        j.transducerUse[k] = store.transducerUse[k];
        // A table applied is named as it was, whatever is in force since.
        if (!store.transducerUse[k].name.empty())
            j.transducer[k] = Cp936ToUtf8(store.transducerUse[k].name);
        if (j.transducerUse[k].kind == TransducerUse::Kind::Applied &&
            !j.transducerUse[k].uncovered.empty())
            j.transducerGap = true;
    }
}

// What a scan below a line proves, and what one over it, by the detector of the trace.
void WeighDetectors(const DataStore& store, Judgement& j) {
    const MainDetector main = store.mainDetector;
    // A peak detector reads at least as high as quasi-peak, and quasi-peak at least as high as
    // average. A peak or quasi-peak scan below a line therefore proves the weaker detector's level
    // below it too, while being over proves nothing unless the detector is the line's own.
    const bool peakLike = main == MainDetector::Peak || main == MainDetector::QuasiPeak;
    ScanAgainstLine& qp = j.scan[0];
    qp.ownDetector = main == MainDetector::QuasiPeak;
    qp.provesBelow = peakLike;
    ScanAgainstLine& av = j.scan[1];
    // fromAverageTrace must already be set when this runs.
    if (av.fromAverageTrace) {
        av.ownDetector = true;
        av.provesBelow = true;
    } else {
        av.ownDetector = main == MainDetector::Average;
        // An average main trace proves this line but not the quasi-peak one, since the quasi-peak
        // level may be higher.
        av.provesBelow = peakLike || main == MainDetector::Average;
    }
}

void Decide(Judgement& j) {
    auto set = [&j](VerdictKind verdict, VerdictReason reason) {
        j.verdict = verdict;
        j.reason = reason;
    };
    const bool anyRowJudged = j.judgedRows[0] + j.judgedRows[1] > 0;
    const bool anyScan = j.scan[0].compared + j.scan[1].compared > 0;
    // Stays true for an empty list; a single row left out for another reason, such as an unusable
    // level, turns it false.
    bool onlyOutside = true;
    for (const FinalTestRow& row : j.notJudged)
        onlyOutside = onlyOutside && (row.notJudged == RowNotJudged::BelowLimit ||
                                      row.notJudged == RowNotJudged::AboveLimit ||
                                      row.notJudged == RowNotJudged::BetweenBands ||
                                      row.notJudged == RowNotJudged::NegativeFrequency);
    if (!anyRowJudged && !anyScan && onlyOutside)
        return set(VerdictKind::NotJudged, VerdictReason::OutsideLimit);
    // Levels of another quantity than the limit's say nothing against it.
    if (j.unitMismatch)
        return set(VerdictKind::Unknown, VerdictReason::UnitMismatch);
    // With final tests the rows decide and the scan only raises doubt. One row over is a failure
    // even if other rows could not be judged; a pass needs every row judged, no scan point over
    // its line away from the rows, and no gap in the transducer.
    if (j.HasFinalTests()) {
        bool over = false;
        for (const auto& rows : j.rows)
            for (const FinalTestRow& row : rows)
                over = over || row.Over();
        if (over)
            return set(VerdictKind::Fail, VerdictReason::None);
        if (!j.notJudged.empty())
            return set(VerdictKind::Unknown, VerdictReason::RowsNotJudged);
        if (j.scan[0].overNotMeasured + j.scan[1].overNotMeasured > 0)
            return set(VerdictKind::Unknown, VerdictReason::ScanNotMeasured);
        if (j.transducerGap)
            return set(VerdictKind::Unknown, VerdictReason::TransducerGap);
        return set(VerdictKind::Pass, VerdictReason::None);
    }
    bool fails = false, over = false, unproven = false;
    for (const ScanAgainstLine& s : j.scan) {
        if (s.compared == 0)
            continue;
        // Both conditions must hold for the same line. A peak scan over the quasi-peak line sets
        // only `over` and ends as Unknown, because the quasi-peak level there may still be below.
        fails = fails || (s.over && s.ownDetector);
        over = over || s.over;
        unproven = unproven || !s.provesBelow;
    }
    if (fails)
        return set(VerdictKind::Fail, VerdictReason::ScanFails);
    if (over)
        return set(VerdictKind::Unknown, VerdictReason::ScanOver);
    // Asked only after the checks for points over the line: a narrow bandwidth can make broadband
    // levels read low, which puts a result below the line in doubt but not one above it.
    if (j.narrowBandwidth)
        return set(VerdictKind::Unknown, VerdictReason::NarrowBandwidth);
    if (unproven)
        return set(VerdictKind::Unknown, VerdictReason::DetectorNotKnown);
    if (j.transducerGap)
        return set(VerdictKind::Unknown, VerdictReason::TransducerGap);
    set(VerdictKind::Pass, VerdictReason::ScanBelow);
}

} // namespace

Judgement JudgeMeasurement(const DataStore& store) {
    Judgement j;
    NameTheGrounds(store, j);
    JudgeRows(store, j);
    // A first limit frequency of 0 marks an empty table. The names, rows and counts gathered so
    // far stay in the result, but the scan is not judged.
    if (store.limits.limitFreq[0] == 0.0f) {
        // Nothing to judge by: no row is one the limit left out.
        j.notJudged.clear();
        j.verdict = VerdictKind::NotJudged;
        j.reason = VerdictReason::NoLimit;
        return j;
    }
    const ScanRange range = RangeOf(store);
    // One list for each column, so a point over a line is excused only by a row of that line's own
    // column.
    const std::vector<double> places[2] = {RowPlaces(j.rows[0], range.logScale),
                                           RowPlaces(j.rows[1], range.logScale)};
    JudgeScans(store, range, places, j.scan);
    // The same condition by which JudgeScans chose the trace for this line; the two must agree, or
    // WeighDetectors would credit the wrong detector.
    j.scan[1].fromAverageTrace = !store.avTrace.Empty();
    WeighDetectors(store, j);
    j.narrowBandwidth = FindNarrowBandwidth(store);
    Decide(j);
    return j;
}
