#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

struct DataStore;

// The rows of the final-test lists, as the results bar shows them: one row for every
// entry of a column whose frequency is above 0, in index order, with the cells index,
// frequency, level, limit and margin ("%.3f"); limit and margin stay empty where no
// limit applies.
struct FinalTestRow {
    int index = 0;
    std::array<std::string, 5> cells;
    std::optional<double> margin; // level less limit, where a limit applies
    // Above 0: the point is over its limit.
    bool Over() const { return margin && *margin > 0; }
};

// column 0: quasi-peak points, asked against the QP line; column 1: average points,
// asked against the AV line.
std::vector<FinalTestRow> FinalTestRows(const DataStore& store, int column);

// What the final tests say of the measurement: it fails when a point of either list is
// over its limit, passes when points have a limit and none is over it, and says
// nothing where no point has a limit. The worst row of each list is the one with the
// highest margin (of two alike the first).
struct Verdict {
    enum Kind { None, Pass, Fail };
    Kind kind = None;
    std::optional<FinalTestRow> worst[2]; // quasi-peak, average
};
Verdict JudgeFinalTests(const DataStore& store);
