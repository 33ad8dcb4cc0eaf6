#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/CommandLine.h"

struct MeasurementParams;
struct DataStore;

// `ravur --export OUT FILE`: the report of a measurement file written without a window,
// for batch reports. OUT ends in ".bmp" (the bitmap the save command writes), ".png"
// (the same picture) or ".pdf" (the printed report at 600 dpi, A4). Needs no display: a
// Qt application object on the offscreen platform is made when there is none yet.

// Runs the settings start-up of the working folder (the current directory), opens FILE
// into the program's records and writes OUT. Returns the exit status: 0 on success, 1,
// with one line on `err`, when FILE cannot be read or OUT cannot be written or is of
// another kind.
int RunExport(const FileCommand& command, std::ostream& err);

// The same with the working folder and the records given. `peaks`: first fill the
// final-test lists by the peak search with these settings.
int RunExport(const std::string& out, const std::string& file, const std::string& workingFolder,
              MeasurementParams& params, DataStore& store, std::ostream& err,
              std::optional<PeakSearchSettings> peaks = std::nullopt);
int RunExport(const FileCommand& command, const std::string& workingFolder,
              MeasurementParams& params, DataStore& store, std::ostream& err);
