#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "corrections/PeakSearch.h"
#include "record/MeasurementFile.h"
#include "record/ReferenceScans.h"

struct MeasurementParams;
struct DataStore;

// The command-line side of the program: `--info`, `--convert`, `--export` to CSV,
// `--init`, `--help`, `--version`. The pictures and the PDF of `--export` are drawn by
// the window program.

// The arguments of a command on a measurement file: `--info [SEARCH] [--limit NAME]
// FILE`, `--export OUT [SEARCH] [--limit NAME] FILE`, `--convert OUT ... FILE`, where
// SEARCH is `--peaks N [--excursion DB] [--separation FRACTION]`; each of them may also
// take up to four `--reference REF`, anywhere among the options.
struct FileCommand {
    std::string out; // empty for --info
    std::string file;
    std::optional<PeakSearchSettings> peaks; // fill the final-test lists by the peak search
    // Judge by this standard of sysdata (its name as the settings list it, UTF-8)
    // instead of the file's own limit lines or the chosen standard; nothing is saved.
    std::optional<std::string> limit;
    // The PK/QP and AV transducer tables of sysdata to choose for this command, in place
    // of the settings' choice; nothing is saved.
    std::optional<std::string> transducer;
    std::optional<std::string> avTransducer;
    // Scans to compare the measurement with, in the order given: drawn in the report,
    // compared in the summary.
    std::vector<std::string> references;
    // `--json`: the summary or the verdict as one JSON object on a line.
    bool json = false;
    // `--lang`: "zh" or "en", the language of a drawn report (empty: Chinese). The
    // command line's own output is English whatever it says.
    std::string language;
};
// Parses argv[2] on; nothing, with one line on `err`, when they do not fit.
std::optional<FileCommand> ParseFileCommand(int argc, char** argv, bool withOutput,
                                            std::ostream& err);

// The window's command line: `[FILE] [--reference REF]... [--lang zh|en]`, "--" before a FILE whose
// name begins with a dash. Nothing, with one line on `err`, for a fifth reference, a
// --reference without its file or a --lang of another language.
struct WindowCommand {
    std::string file; // empty: no file
    std::vector<std::string> references;
    std::string language; // `--lang zh|en`; empty: as chosen before, else the system's
};
std::optional<WindowCommand> ParseWindowCommand(int argc, char** argv, std::ostream& err);

// Reads the command's references, with the settings in `params` as their start. False,
// told on `err`, when one cannot be read or holds no measurement.
bool OpenReferencesForCommand(const FileCommand& command, const MeasurementParams& params,
                              ReferenceScans& into, std::ostream& err);

// What `--info` says of a reference beside the measurement: its name and points, and
// where the measurement's main trace lies furthest above and below the reference's.
std::string ReferenceSummary(const ReferenceScan& reference, const DataStore& store);

// Runs the settings start-up of `workingFolder` and opens the command's file into the
// records as the document does, then, where asked, puts the named standard in force and
// runs the peak search, its separations on the graph's whole axis in the settings'
// scale (logFreqAxis). False, told on `err`, when the file cannot be opened or holds no
// measurement, or the standard is not there, or the standard in force (the settings' or
// the named one) cannot be read.
// `replacedFinalTests` (if given) receives the number of final-test rows of the file
// that the peak search replaced.
bool OpenForCommand(const FileCommand& command, const std::string& workingFolder,
                    MeasurementParams& params, DataStore& store, OpenResult& opened,
                    std::ostream& err, int* replacedFinalTests = nullptr);

// `--convert`: saves the opened file as a receiver text file, as the document's save
// does. `--export` to CSV: the traces and final-test rows. Exit status 0, or 1 with
// one line on `err`.
int RunConvert(const FileCommand& command, const std::string& workingFolder,
               MeasurementParams& params, DataStore& store, std::ostream& err);
int RunCsvExport(const FileCommand& command, const std::string& workingFolder,
                 MeasurementParams& params, DataStore& store, std::ostream& err);
bool IsCsvName(std::string_view name);

// The summary of an opened measurement, one "name: value" line each; what the records
// dropped is told, and `replacedFinalTests` rows of the file replaced by the peak search.
std::string MeasurementSummary(const MeasurementParams& params, const DataStore& store,
                               int fileKind, int replacedFinalTests = 0);

// The name of an opened file's kind: "receiver text", "records 18", "records 26", or
// the format of an import ("trace export", "delimited table", ...).
std::string FileKindName(int fileKind, const DataStore& store);
// The name of a detector code ("peak and average"), empty for a code of none.
std::string DetectorName(int code);

// Runs the settings start-up of `workingFolder`, opens `path` into the records as
// the document does and prints its summary and its final-test rows.
// Returns the process exit status: 1 when the file cannot be opened or the output
// cannot be written (both told on `err`). The settings are read, never written.
int RunInfo(const FileCommand& command, const std::string& workingFolder, MeasurementParams& params,
            DataStore& store, std::ostream& out, std::ostream& err);
int RunInfo(const std::string& path, const std::string& workingFolder, MeasurementParams& params,
            DataStore& store, std::ostream& out, std::ostream& err,
            std::optional<PeakSearchSettings> peaks = std::nullopt);

// Writes `text` and makes sure it reached its file: output that is lost (a full disk,
// a closed pipe) must not end in a status that says all went well. One line on `err`
// and false when it did not.
bool PrintChecked(std::ostream& out, std::ostream& err, std::string_view text);

// Handles the command line when it asks for one of the command-line actions and
// returns the exit status; returns -1 when the window program should take it (the
// window, or an export that draws). Output that does not reach `out` makes the status 1.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);
