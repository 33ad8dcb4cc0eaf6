#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "corrections/FinalTestRows.h"
#include "record/DataStore.h"

// One judgement of an opened measurement: its verdict, what the verdict rests on, and
// the grounds it was judged on (the limit and where it came from, the final-test rows
// judged and not, the scan against the limit, the units, the transducers). Every output
// renders this one judgement.

enum class VerdictKind {
    NotJudged, // no limit in force, or nothing of the file can be set against it
    Pass,
    Fail,
    Unknown, // neither can be said: what was not judged, or not measured, may be over
};

// "PASS", "FAIL", "UNKNOWN" or "none", the words of every output.
const char* VerdictWord(VerdictKind kind);

// Why the verdict is what it is, where the final tests alone do not say it.
enum class VerdictReason {
    None,             // the judged final-test rows decide, nothing else to say
    NoLimit,          // no limit in force
    OutsideLimit,     // no row and no point of the scan lies where the limit has a value
    UnitMismatch,     // the levels' unit is not the limit's
    RowsNotJudged,    // a row of the lists cannot be set against its limit
    ScanNotMeasured,  // the scan is over a line where no final test of it was made
    TransducerGap,    // a transducer applied to the levels does not cover all of them
    ScanOver,         // no final tests: the scan is over a line, a final measurement is needed
    ScanFails,        // no final tests: a trace of the line's own detector is over it
    ScanBelow,        // no final tests: the scan, of a detector that proves it, is below
    DetectorNotKnown, // no final tests: the scan is below, but its detector proves nothing
    NarrowBandwidth,  // no final tests: below, but measured in a narrower bandwidth
};

// The scan against one limit line: the main trace against the quasi-peak line, the
// average trace (or, without one, the main trace) against the average line.
struct ScanAgainstLine {
    bool fromAverageTrace = false;
    std::size_t compared = 0; // points where the line has a value
    // The worst of them: the highest margin, of two alike the lower frequency.
    float freq = 0.0f;
    double level = 0;
    double limit = 0;
    double margin = 0;
    bool over = false; // the worst point is over its limit, by the rule of the rows
    // Points over the line with no final-test row of the line near them, and the worst
    // of them.
    std::size_t overNotMeasured = 0;
    float notMeasuredFreq = 0.0f;
    double notMeasuredMargin = 0;
    // The trace's detector is the line's own: its level over the line is over.
    bool ownDetector = false;
    // The trace's detector reads at least what the line's detector would: its level
    // below the line proves the final reading below.
    bool provesBelow = false;
};

// A stated resolution bandwidth narrower than the one the standards measure in.
struct NarrowBandwidth {
    double rbwHz = 0;
    double cisprHz = 0;
    double startMhz = 0; // the range it was stated for (0 to 0: the whole file)
    double stopMhz = 0;
};

struct Judgement {
    VerdictKind verdict = VerdictKind::NotJudged;
    VerdictReason reason = VerdictReason::NoLimit;

    // The final-test rows as the lists show them, and the worst judged row of each.
    std::vector<FinalTestRow> rows[2];
    int judgedRows[2] = {0, 0};
    std::optional<FinalTestRow> worstRow[2];
    // The rows not judged, in list order (quasi-peak list first).
    std::vector<FinalTestRow> notJudged;

    ScanAgainstLine scan[2]; // quasi-peak line, average line

    // The limit judged by, as its name and source are told: "CISPR32B-CE (library)".
    LimitOrigin limitOrigin = LimitOrigin::None;
    std::string limitSource;
    // The file's own lines where another limit judged instead of them (UTF-8 name).
    std::optional<std::string> fileLinesNotUsed;
    std::optional<double> libraryDifference;
    std::string limitName; // UTF-8
    // The unit the limit is set against, where its name tells one, and the levels'
    // unit, where the file (or a transducer) states one; both "dBuV" style.
    std::optional<std::string> limitUnit;
    std::optional<std::string> levelUnit;
    bool levelsFromDbm = false; // the levels are dBm of the file, shown in dBµV
    bool unitMismatch = false;

    std::optional<NarrowBandwidth> narrowBandwidth;
    // The transducers: the PK/QP one with the main trace, the AV one with the average.
    std::string transducer[2]; // UTF-8 names
    TransducerUse transducerUse[2];
    bool transducerGap = false;

    bool HasFinalTests() const { return !rows[0].empty() || !rows[1].empty(); }
    // The worst judged row of both lists: the higher margin, the quasi-peak one of two alike.
    const FinalTestRow* WorstRow() const;
    // The line (0 quasi-peak, 1 average) whose scan is worst, or -1 where no point of
    // the scan has a limit.
    int WorstScanLine() const;
};

// Judges the measurement in the records: the rows of both lists against their lines,
// every point of the traces against the limit in force, the units and transducers.
// A row fails when its margin, rounded to 0.001 dB, is above 0.000; so does a point.
Judgement JudgeMeasurement(const DataStore& store);

// How far from a scan point over a line a final-test row of that line may lie and still
// have measured it: a fiftieth of the scan's whole range in log f.
inline constexpr double kMeasuredWithin = 0.02;

// The CISPR measuring bandwidth of the band that holds `mhz` (200 Hz in band A, 9 kHz
// in B, 120 kHz in C and D, 1 MHz in E); 0 outside them.
double CisprBandwidthHz(double mhz);
