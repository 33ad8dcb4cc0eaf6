#pragma once

#include <array>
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
};

// column 0: quasi-peak points, asked against the QP line; column 1: average points,
// asked against the AV line.
std::vector<FinalTestRow> FinalTestRows(const DataStore& store, int column);
