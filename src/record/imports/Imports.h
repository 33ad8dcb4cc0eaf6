#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"

struct MeasurementParams;
struct DataStore;

// The exports of other receivers the program reads, recognised by their content:
//  - the semicolon trace export: "key;value;unit" header lines, "Scan n:" blocks with
//    their start, stop and step, and "TRACE n:" blocks of "Values;N;" then N lines
//    "freq;level;";
//  - delimited tables: any preamble, a row of column names (one of them a frequency),
//    perhaps a row of bracketed units, then rows of numbers, the columns split by
//    tabs, semicolons or commas.

enum class ImportFormat { None, TraceExport, DelimitedTable };

// How a delimited table is laid out, as its header row tells.
struct TableLayout {
    std::size_t headerLine = 0; // counted from 0, every line end (CR, LF, CR LF) counting
    char delimiter = ',';
    bool decimalComma = false; // numbers may be written with a decimal comma
    bool unitRow = false;      // a row of bracketed units right under the names
    std::size_t freqColumn = 0;
    double freqUnitInMhz = 1.0;
    long mainColumn = -1; // the main trace's column, or -1
    bool mainIsQuasiPeak = false;
    long averageColumn = -1;
    std::string levelUnit;           // its usual spelling, or empty
    std::vector<std::string> unused; // names of the columns that are not read
};

// What an open found in the first bytes of a file (all of it when it is shorter).
struct ImportPlan {
    ImportFormat format = ImportFormat::None;
    TableLayout table;
};

// Tells whether `head` begins a file of one of the formats, with at least one row of
// numbers. `whole` says that `head` is the whole file (else its last, perhaps cut,
// line is not looked at).
ImportPlan RecognizeImport(std::string_view head, bool whole);

// Reads the file into the store, which the caller has emptied of the measurement before
// (resetOnOpen): the traces, the scan ranges, the header texts the file has, the
// detector code, and the import's own notes (level unit, what is not shown, rows that
// could not be read).
void ReadImport(const ImportPlan& plan, InputFile& file, MeasurementParams& params,
                DataStore& store);
void ReadImport(const ImportPlan& plan, std::string_view bytes, MeasurementParams& params,
                DataStore& store);
