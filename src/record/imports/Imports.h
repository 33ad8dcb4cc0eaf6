#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"
#include "record/imports/ImportText.h"
#include "record/Trace.h"

struct MeasurementParams;
struct DataStore;

// The exports of other receivers the program reads, recognised by their content:
//  - the semicolon trace export: "key;value;unit" header lines, "Scan n:" blocks with
//    their start, stop and step, and "TRACE n:" blocks of "Values;N;" then N lines
//    "freq;level;";
//  - delimited tables: any preamble, a row of column names (one of them a frequency),
//    perhaps a row of units, then rows of numbers, the columns split by tabs,
//    semicolons or commas; or, without names, rows of frequency and level pairs.
// Either in bytes or in UTF-16, with any line ends.

enum class ImportFormat { None, TraceExport, DelimitedTable };

// How a delimited table is laid out, as its header row tells.
struct TableLayout {
    std::size_t headerLine = 0; // counted from 0, every line end (CR, LF, CR LF) counting
    bool namesRow = true;       // the header line names the columns; else the rows begin there
    char delimiter = ',';
    bool decimalComma = false; // numbers may be written with a decimal comma
    bool unitRow = false;      // a row of units right under the names
    std::size_t freqColumn = 0;
    double freqUnitInMhz = 1.0;
    // The file states no unit of frequency: the unit is taken from the largest value.
    bool freqUnitAssumed = false;
    // A column of the rows that names the frequency unit of each ("2500000,Hz,..."), or
    // -1, and the text of its first row.
    long freqUnitColumn = -1;
    std::string freqUnitText;
    long mainColumn = -1; // the main trace's column, or -1
    // The detector the main column's name gives.
    DetectorWord mainDetector = DetectorWord::None;
    long averageColumn = -1;
    std::string levelUnit;           // its usual spelling, or empty
    std::vector<std::string> unused; // names of the columns that are not read
};

// What a reader finds beside the points.
struct ImportFindings {
    std::string testtime, eut, operatorName;   // as the file writes them
    std::string levelUnit;                     // its usual spelling, or empty
    std::string frequencyUnit;                 // "kHz", or "Hz (assumed)"
    std::vector<std::array<double, 3>> ranges; // start, stop, step in MHz
    bool main = false;                         // the main trace was filled
    // The detector the main trace's name gives.
    DetectorWord mainDetector = DetectorWord::None;
    bool average = false; // the average trace was filled
    // The resolution bandwidths stated: start and stop in MHz (0 and 0 where one holds
    // for all of the file), the bandwidth in Hz.
    std::vector<std::array<double, 3>> bandwidths;
    std::vector<std::string> unused;
    std::size_t skippedRows = 0;
    // Rows were read in MHz for want of a stated unit, and one of them is a frequency
    // only in Hz: the file is read again in Hz.
    bool assumedUnitContradicted = false;
    // Why no trace is one the program can show, where that is so.
    std::string noTrace;
};

// What an open found in the first bytes of a file (all of it when it is shorter).
// dBm of a 50 ohm system to dBµV: the levels of an export in dBm are shown, judged and
// saved in dBµV.
inline constexpr float kDbmToDbuv = 107.0f;

struct ImportPlan {
    ImportFormat format = ImportFormat::None;
    TableLayout table;
    TextEncoding encoding = TextEncoding::Bytes;
    bool crLines = false; // its lines end in CR alone
    // The unit of a trace export's values where the file states none.
    double assumedUnitInMhz = 1.0;
    // Why a file that is one of the formats holds nothing the program can show; empty
    // while it may.
    std::string refusal;
    // The bytes the recognition looked at: the lines of a table's header begin in them.
    std::size_t headBytes = 0;
};

// Tells whether `head` begins a file of one of the formats, with at least one row of
// numbers. `whole` says that `head` is the whole file (else its last, perhaps cut,
// line is not looked at).
ImportPlan RecognizeImport(std::string_view head, bool whole);

// What was read of an export, apart from the store until it is known to hold points.
struct ImportedMeasurement {
    std::string refusal; // why nothing can be shown; empty when there are points
    std::string format;  // the format's name as --info gives it
    SpectrumTrace main, average;
    ImportFindings found;
};

// Reads the file, changing no record.
ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, InputFile& file);
ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, std::string_view bytes);
// Puts what was read into the store, which the caller has emptied of the measurement
// before (resetOnOpen): the traces, the scan ranges, the header texts the file has, the
// detector code, and the import's own notes (units, what is not shown, rows that could
// not be read). Nothing where the read was refused.
void FillImport(ImportedMeasurement&& read, MeasurementParams& params, DataStore& store);

// Both in turn; the reason the file was refused, or empty.
std::string ReadImport(const ImportPlan& plan, InputFile& file, MeasurementParams& params,
                       DataStore& store);
std::string ReadImport(const ImportPlan& plan, std::string_view bytes, MeasurementParams& params,
                       DataStore& store);
