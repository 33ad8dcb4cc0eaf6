#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/Trace.h"

struct MeasurementParams;

inline constexpr int kTablePoints = 100;

// One row of a final-test list: the frequency (MHz) and the level measured there, as the
// file gives them (not a number where the file's text is none).
struct FinalTestPoint {
    float freq = 0.0f;
    float level = 0.0f;
    friend bool operator==(const FinalTestPoint&, const FinalTestPoint&) = default;
};

// The final-test lists: column 0 quasi-peak, column 1 average, each every row of its
// list in the file's order, however many the file gives.
struct FinalTestTable {
    std::vector<FinalTestPoint> rows[2];
    bool Empty() const { return rows[0].empty() && rows[1].empty(); }
};

// A row of exactly 0 MHz and 0 dB is a receiver's padding of its fixed table, no row of
// the list: it is neither listed nor judged, nor written back.
inline bool IsPaddingRow(const FinalTestPoint& row) {
    return row.freq == 0.0f && row.level == 0.0f;
}
// The rows of a column that are no padding.
int ListedRowCount(const FinalTestTable& table, int column);

// The descriptive data of the last receiver text file read.
struct TestHeader {
    char operatorName[13];
    char testorgan[13];
    char eut[13];
    char testplace[13];
    char testtime[30];
    char limitLabel[30];      // never filled
    char transducerLabel[30]; // never filled
    char ttime[10];
    char remark[100];
    std::int32_t detector;
};

// The points of the selected limit standard: the quasi-peak line followed by the
// average line; the list ends at its first 0 frequency.
struct LimitTable {
    // One element more than the table holds, always 0: the lookup reads one past the
    // last point.
    float limitFreq[kTablePoints + 1];
    float limitLevel[kTablePoints];
};

// A transducer table (correction factors in dB by frequency); ends at its first 0.
struct TransducerTable {
    float freq[kTablePoints];
    float factor[kTablePoints];
    // The unit the factors take the levels to, as the table's file states it ("dBuV/m");
    // empty where it states none. Twenty bytes leave the record without padding, so
    // that it still compares byte for byte.
    char unit[20];
};

// Room for the level unit a receiver text file names ("levelunit:dBuV/m").
inline constexpr std::size_t kLevelUnitField = 17;

// The names of the three tables, in code page 936 and as wide as the settings' fields:
// the limit standard, the PK/QP and the AV transducer.
struct TableNames {
    char limitName[13];
    char transducerName[13];
    char avTransducerName[13];
};

// The tables the engineer chose in the settings, as they were loaded at start-up or
// when the settings were last confirmed. A file without limit lines of its own is
// judged by them, whatever the file shown before brought.
struct ChosenTables {
    LimitTable limits{};
    TransducerTable pkqpTransducer{};
    TransducerTable avTransducer{};
};

// A frequency or level beyond this (in MHz, in dB) is no measurement.
inline constexpr float kMaxMeasuredValue = 1e6f;

// The detector of the main trace as the file states it; the average trace is always the
// average detector's.
enum class MainDetector { Unknown, Peak, QuasiPeak, Average };

// A resolution bandwidth a file states, over a range of frequencies (0 to 0: the whole
// file).
struct StatedBandwidth {
    double startMhz = 0;
    double stopMhz = 0;
    double rbwHz = 0;
};

// Where the limit in force comes from: the standard chosen in the settings (the
// library's), the limit lines of the file shown, or a standard named for one command.
enum class LimitOrigin { None, Library, File, CommandLine };

// What the verdict says of the limit it judged by, beside the table in force.
struct LimitGrounds {
    LimitOrigin origin = LimitOrigin::None;
    // The file shown carries limit lines of its own, named so (code page 936; perhaps
    // empty): said also where another limit judges it.
    bool fileHasLines = false;
    std::string fileLinesName;
    // Where the file's lines carry the name of a standard of the library whose values
    // differ from them: by how much, at most (dB).
    std::optional<double> libraryDifference;
};

// A part of the frequencies a transducer table was to correct that it does not reach.
struct UncoveredRange {
    float from = 0.0f;
    float to = 0.0f;
};

// What became of a transducer table in force for the levels of one trace.
struct TransducerUse {
    enum class Kind {
        None,        // no table in force, or no trace to correct
        InTheLevels, // a receiver text file: its levels hold the receiver's corrections
        Applied,     // its factors were added to the levels
        NotApplied,  // the file states levels already corrected (a unit such as dBµV/m)
    };
    Kind kind = Kind::None;
    // The table as it was in force when the file was opened, and its name (code page
    // 936): another table in force since asks for the file to be read again.
    TransducerTable table{};
    std::string name;
    std::size_t corrected = 0;             // points whose levels it corrected
    std::vector<UncoveredRange> uncovered; // runs of points it does not reach, left as read
    // Its factor at a round frequency of the scan, for the texts that name it.
    float sampleFreq = 0.0f;
    double sampleFactor = 0.0;
    std::string unit; // the unit the table converts to, where it states one
};

// What the import of another receiver's export found beyond the records' own fields;
// the rows that could not be read are counted for every kind of file.
struct ImportInfo {
    std::string format;              // empty: the measurement is no import
    std::string levelUnit;           // as the export names it, UTF-8 ("dBµV/m")
    std::string frequencyUnit;       // of its frequencies: "kHz", or "Hz (assumed)"
    std::vector<std::string> unused; // what it holds that the program cannot show
    std::size_t skippedRows = 0;     // rows that could not be read, or that were missing
    // The resolution bandwidths the file states, in its order.
    std::vector<StatedBandwidth> bandwidths;
};

// Everything the receiver files bring in and every view shows.
struct DataStore {
    SpectrumTrace scanTrace; // main detector (peak or quasi-peak)
    SpectrumTrace avTrace;   // average detector
    FinalTestTable finalTests{};
    // The final-test lists were filled by the peak search: their levels are the traces'
    // levels at the peaks, not final measurements, and the quasi-peak list's are those
    // of the main (peak) trace.
    bool finalTestsFromPeaks = false;
    TestHeader testHeader{};
    bool textHeaderLoaded = false; // the measurement shown came with its own test header
    // The tables in force: what the lists, the graph and the report judge by, and the
    // names they show. Either the limit lines (and PK/QP factors) of the receiver text
    // file shown, or the chosen tables.
    LimitTable limits{};
    TransducerTable pkqpTransducer{};
    TransducerTable avTransducer{};
    TableNames namesInForce{};
    ChosenTables chosen;
    LimitGrounds limitGrounds;
    // The PK/QP table with the main trace, the AV table with the average trace.
    TransducerUse transducerUse[2];
    ImportInfo import;
    // The detector of the main trace as the file states it; Unknown where it states
    // none, or names one that tells nothing of the quasi-peak and average readings.
    MainDetector mainDetector = MainDetector::Unknown;
    // The unit the measurement's levels are in where its file states one, as the graph
    // and the report write it ("dBuV/m"); empty where the file states none, and the
    // settings' unit applies.
    std::string levelUnit;
};

// Whether the transducer tables in force are no longer those the levels shown were read
// with: a file whose levels take them must be read again to show them corrected by the
// tables now in force. Never for a receiver text file, whose levels take none.
bool TransducersChangedSinceOpen(const DataStore& store);

// A level unit as units are compared: blanks dropped, every spelling of µ as "u" (UTF-8
// micro and mu, ISO-8859-1, code page 936's mu), in lower case: "dBµV/m" is "dbuv/m".
std::string LevelUnitKey(std::string_view unit);

// Empties the first seven texts of a test header: everything but ttime and remark.
void ClearHeaderTexts(TestHeader& header);

// Run at the start of every open: zeroes scan ranges 2 to 5 and the final-test points,
// empties both traces and the whole test header (detector back to quasi-peak, the
// value the defaults give it) and clears textHeaderLoaded. The limit and transducer
// tables stay: they are the ones in force, not part of the measurement.
void resetOnOpen(MeasurementParams& params, DataStore& store);

// Run before a receiver text file is read: zeroes the limit table and the PK/QP
// transducer with their names, which the file brings its own of, then does everything
// resetOnOpen does.
void resetForTextFile(MeasurementParams& params, DataStore& store);

// Takes the tables now in the store, just loaded from the names of the settings, as the
// chosen ones, and puts those names in force.
void TakeTablesAsChosen(const MeasurementParams& params, DataStore& store);

// Puts the chosen tables and the names of the settings in force; with `keepLimits` the
// limit lines in force (and their name) stay, with `keepTransducer` the PK/QP factors.
void PutChoiceInForce(const MeasurementParams& params, DataStore& store, bool keepLimits = false,
                      bool keepTransducer = false);

// The number of points of a table that ends at its first frequency of 0.
int TablePointCount(const float (&freq)[kTablePoints]);
int TablePointCount(const float (&freq)[kTablePoints + 1]);
