#pragma once

#include <string>

#include "record/ReferenceScans.h"

struct MeasurementParams;
struct DataStore;

// The machine-readable forms of `--info` and `--check`: one JSON object on one line,
// for JSON Lines of several files. Every number that the records hold in single
// precision is written with the fewest digits that read back as that same float, a
// double (the scan ranges) with all it needs to read back the same;
// a number that is none (NaN, an infinity) is null.

// What `--info` prints of an opened file, named: its kind, units, scan ranges, both
// traces, the header texts (UTF-8), the limit and transducer, both final-test lists
// with limits and margins (null where no limit applies), the verdict and the worst
// rows, what the records dropped and the references beside it.
std::string InfoJson(const std::string& path, const MeasurementParams& params,
                     const DataStore& store, int fileKind, int replacedFinalTests,
                     const ReferenceScans& references);

// What `--check` prints of a file: its verdict and its worst rows.
std::string CheckJson(const std::string& path, const DataStore& store);
