#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corrections/CorrectionTable.h"
#include "platform/FileIo.h"

struct MeasurementParams;
struct DataStore;

// How the start-up treats `param.bin`: the window writes a missing or short file back
// at once; the command line only reads, so that a command that reads a measurement
// never writes into the working folder.
enum class SettingsFile { ReadOnly, WriteBackWhenShort };

// What the start-up could not do, in the order it was tried: write back a missing or
// short `param.bin`, load the limit standard the settings name. The window tells each
// as it always told it; the command line fails on the standard.
struct StartUpFailures {
    std::optional<WriteFailure> settingsFile;
    std::optional<TableLoadFailure> limitStandard;
    std::vector<TableLoadFailure> transducers; // the PK/QP one first
};

// The settings start-up of the program, run once: defaults, `param.bin` of the working
// folder, defaults again (so the defaulted fields never come from the file), then the
// limit standard and the PK/QP and AV transducers named in the settings, which are then
// the chosen ones and in force. A transducer that cannot be read keeps its name in the
// settings (the choice stays the engineer's) and corrects nothing.
// `asRead` (if given) receives the record as the file and the defaults made it, before
// the limit standard was looked for: what a window that changes nothing would keep.
StartUpFailures RunSettingsStartUp(MeasurementParams& params, DataStore& store,
                                   const std::string& folder,
                                   SettingsFile file = SettingsFile::ReadOnly,
                                   MeasurementParams* asRead = nullptr);
