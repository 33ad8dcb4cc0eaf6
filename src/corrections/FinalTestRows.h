#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DataStore;
struct LimitTable;

// Why a row of a final-test list is not judged: it cannot be set against its limit.
enum class RowNotJudged {
    None,
    NoLimit,           // no limit is in force
    NoFrequency,       // its frequency is no number (NaN, an infinity, unreadable text)
    NoLevel,           // its level is no number
    NoLimitValue,      // the limit at its frequency is no number
    NegativeFrequency, // its frequency is below 0
    BelowLimit,        // below the first frequency of its limit line
    AboveLimit,        // above the last frequency of its limit line
    BetweenBands,      // where its limit line has no value between its bands
};

// The reason as --info and the report say it: "below the limit's first frequency".
std::string_view RowNotJudgedText(RowNotJudged reason);

// The rows of the final-test lists, as the results bar shows them: every row of a list
// but a receiver's padding, in the list's order, with the cells index, frequency, level,
// limit and margin ("%.3f"); the margin stays empty where the row is not judged, the
// limit where its line has no value.
struct FinalTestRow {
    int column = 0; // 0 the quasi-peak list, 1 the average list
    int index = 0;  // its place in the list as the file gives it
    std::array<std::string, 5> cells;
    float freq = 0.0f;
    double level = 0;
    std::optional<double> limit;  // where its limit line has a value
    std::optional<double> margin; // level less limit, where the row is judged
    RowNotJudged notJudged = RowNotJudged::None;
    // Over its limit as the list shows it: the listed margin is above 0.000. A margin
    // that lists as "0.000" or "-0.000" is not over, whatever digits lie beyond.
    bool Over() const;
    bool Judged() const { return notJudged == RowNotJudged::None; }
    // The listed margin with its sign, "+0.033" or "-6.121"; empty where not judged.
    std::string SignedMargin() const;
};

// Whether a margin, listed with three decimals, reads above 0.000: the one rule by which
// a row, and a point of the scan, is over its limit.
bool ListedAboveZero(double margin);

// The limit line a list is judged against: the quasi-peak line for column 0, the
// average line for column 1.
int LimitLineOf(int column);

// column 0: quasi-peak points, asked against the QP line; column 1: average points,
// asked against the AV line.
std::vector<FinalTestRow> FinalTestRows(const DataStore& store, int column);
