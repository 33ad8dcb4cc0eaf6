#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TransducerTable;
class SpectrumTrace;

// The factor (dB) of a transducer table at `freqMHz`: exactly a point's factor at its
// frequency, and between two points a straight line over log f, as the standards write
// their slopes. No value below the table's first frequency, above its last, for a table
// without points, or for a frequency that is not a finite number above 0.
//
// The table's points are its entries in order up to the first whose frequency is 0,
// where every table ends. An entry that cannot continue the table ends it as well: a
// frequency that is not a finite number above 0 or that falls below the one before it,
// or a factor that is not a finite number. Nothing after it is used, since no order is
// left to interpolate in and a factor guessed across it would be silently wrong; the
// frequencies it would have covered are simply not covered. Two entries of the same
// frequency are a step: below it the factor runs to the first of them, from it on the
// slope starts at the last.
std::optional<double> TransducerFactorAt(const TransducerTable& table, double freqMHz);

// A run of neighbouring points of a trace, by the frequencies of its first and last.
struct FrequencyRange {
    float first = 0.0f;
    float last = 0.0f;
    friend bool operator==(const FrequencyRange&, const FrequencyRange&) = default;
};

// What the application of a table to a trace did.
struct TransducerApplied {
    std::size_t corrected = 0;             // points that took the factor at their frequency
    std::vector<FrequencyRange> uncovered; // runs of points left as they were, ascending
};

// Adds the table's factor at each point's frequency (as TransducerFactorAt gives it) to
// the point's level, in double precision; points the table does not cover keep their
// levels. Walks the points and the table side by side: one pass over each.
TransducerApplied ApplyTransducer(const TransducerTable& table, SpectrumTrace& trace);

// A factor as the program writes it beside a frequency: signed, one decimal, in dB
// ("+10.0 dB", "-0.5 dB"); one that rounds to nothing is "+0.0 dB".
std::string FactorText(double factorDb);
