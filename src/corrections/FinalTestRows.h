#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

struct DataStore;

// The rows of the final-test lists, as the results bar shows them: one row for every
// entry of a column whose frequency is above 0, in index order, with the cells index,
// frequency, level, limit and margin ("%.3f"); limit and margin stay empty where no
// limit applies. A lookup that answers no number (NaN) is a limit that applies but is
// not known: it is listed as read.
struct FinalTestRow {
    int column = 0; // 0 the quasi-peak list, 1 the average list
    int index = 0;
    std::array<std::string, 5> cells;
    double level = 0;
    std::optional<double> limit;  // where a limit applies
    std::optional<double> margin; // level less limit, where a limit applies
    // Over its limit as the list shows it: the listed margin is above 0.000. A margin
    // that lists as "0.000" or "-0.000" is not over, whatever digits lie beyond.
    bool Over() const;
    // A limit applies, but the level, the limit or their difference is no finite
    // number: the row can be neither over nor under its limit.
    bool Unjudged() const;
    // The listed margin with its sign, "+0.033" or "-6.121"; empty without a limit.
    std::string SignedMargin() const;
};

// Whether a margin, listed with three decimals, reads above 0.000.
bool ListedAboveZero(double margin);

// column 0: quasi-peak points, asked against the QP line; column 1: average points,
// asked against the AV line.
std::vector<FinalTestRow> FinalTestRows(const DataStore& store, int column);

// What the final tests say of the measurement: it fails when a point of either list is
// over its limit; else it cannot be judged when a point with a limit has no finite
// level or limit; else it passes when points have a limit, and says nothing where no
// point has one. The worst row of each list is the one with the highest finite margin
// (of two alike the first).
struct Verdict {
    enum Kind { None, Pass, Fail, Unknown };
    Kind kind = None;
    std::optional<FinalTestRow> worst[2]; // quasi-peak, average
    // The first row that could not be judged, quasi-peak list first.
    std::optional<FinalTestRow> unjudged;
    // The worst row of both lists: the higher margin, the quasi-peak one of two alike.
    const FinalTestRow* Worst() const;
};
Verdict JudgeFinalTests(const DataStore& store);

// "PASS", "FAIL", "UNKNOWN" or "none".
const char* VerdictWord(Verdict::Kind kind);
