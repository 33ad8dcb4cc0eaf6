#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/Trace.h"

struct MeasurementParams;

inline constexpr int kFinalTestRows = 100;
inline constexpr int kTablePoints = 100;

// The final-test points: column 0 quasi-peak, column 1 average, each column filled
// from row 0 by its own counter. A row whose frequency is not above 0 is no point.
struct FinalTestTable {
    float finalTestFreq[kFinalTestRows][2];
    float finalTestLevel[kFinalTestRows][2];
};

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

// What the import of another receiver's export found beyond the records' own fields;
// the rows that could not be read are counted for every kind of file.
struct ImportInfo {
    std::string format;              // empty: the measurement is no import
    std::string levelUnit;           // as the export names it, UTF-8 ("dBµV/m")
    std::string frequencyUnit;       // of its frequencies: "kHz", or "Hz (assumed)"
    std::vector<std::string> unused; // what it holds that the program cannot show
    std::size_t skippedRows = 0;     // rows that could not be read, or that were missing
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
    // Final-test rows of the file beyond the rows a list has, in both lists: not shown.
    int finalTestRowsDropped = 0;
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
    ImportInfo import;
    // The unit the measurement's levels are in where its file states one, as the graph
    // and the report write it ("dBuV/m"); empty where the file states none, and the
    // settings' unit applies.
    std::string levelUnit;
};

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
