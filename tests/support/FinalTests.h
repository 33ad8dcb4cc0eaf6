#pragma once

#include <cmath>
#include <cstddef>

#include "record/DataStore.h"

// Row `row` of final-test list `column`, as a test sets it: the list grows to it, the
// rows it adds being a receiver's padding (no rows of the list).
inline FinalTestPoint& SetFinalTestAt(FinalTestTable& table, int row, int column) {
    std::vector<FinalTestPoint>& rows = table.rows[column];
    if (rows.size() <= static_cast<std::size_t>(row))
        rows.resize(static_cast<std::size_t>(row) + 1);
    return rows[static_cast<std::size_t>(row)];
}

// The same row as a test reads it: padding beyond the list's end.
inline FinalTestPoint FinalTestAt(const FinalTestTable& table, int row, int column) {
    const std::vector<FinalTestPoint>& rows = table.rows[column];
    return static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)]
                                                       : FinalTestPoint{};
}

// The same rows in both tables, bit for bit but for the payload of a NaN.
inline bool SameFinalTests(const FinalTestTable& a, const FinalTestTable& b) {
    const auto same = [](float x, float y) {
        return (x != x && y != y) || (x == y && std::signbit(x) == std::signbit(y));
    };
    for (int column = 0; column < 2; ++column) {
        if (a.rows[column].size() != b.rows[column].size())
            return false;
        for (std::size_t i = 0; i < a.rows[column].size(); ++i)
            if (!same(a.rows[column][i].freq, b.rows[column][i].freq) ||
                !same(a.rows[column][i].level, b.rows[column][i].level))
                return false;
    }
    return true;
}
