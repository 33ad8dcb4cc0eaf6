#pragma once

#include <ostream>
#include <string>

struct MeasurementParams;
struct DataStore;

// The command-line side of the program: `--info`, `--help`, `--version`.

// The summary of an opened measurement, one "name: value" line each.
std::string MeasurementSummary(const MeasurementParams& params, const DataStore& store,
                               int fileKind);

// Runs the settings start-up of `workingFolder`, opens `path` into the records as
// the document does and prints its summary and its final-test rows.
// Returns the process exit status: 1 when the file cannot be opened or the output
// cannot be written (both told on `err`). A settings file that cannot be written back
// is told too, but is no failure of the command.
int RunInfo(const std::string& path, const std::string& workingFolder, MeasurementParams& params,
            DataStore& store, std::ostream& out, std::ostream& err);

// Handles the command line when it asks for one of the command-line actions and
// returns the exit status; returns -1 when the program should start normally. Output
// that does not reach `out` makes the status 1.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);
