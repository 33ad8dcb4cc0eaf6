#pragma once

#include <string>

struct MeasurementParams;
struct DataStore;

// How the start-up treats `param.bin`: the window writes a missing or short file back
// at once; the command line only reads, so that a command that reads a measurement
// never writes into the working folder.
enum class SettingsFile { ReadOnly, WriteBackWhenShort };

// The settings start-up of the program, run once: defaults, `param.bin` of the working
// folder, defaults again (so the defaulted fields never come from the file), then the
// limit standard named in the settings, which is then the chosen one and in force.
// `asRead` (if given) receives the record as the file and the defaults made it, before
// the limit standard was looked for: what a window that changes nothing would keep.
void RunSettingsStartUp(MeasurementParams& params, DataStore& store, const std::string& folder,
                        SettingsFile file = SettingsFile::ReadOnly,
                        MeasurementParams* asRead = nullptr);
